/*
 * Writes the parts of a DXF drawing that surround its entities, as pairs of a group code and a
 * value put into a FileLines. Both WriteHeader overloads end by opening the ENTITIES section and
 * leave it open, so the caller adds the entities next and WriteDrawingEnd must come last to close
 * it. DrawingLayers and PaperFor write nothing: they work out the layer list and paper size that
 * the header functions take as input. The small helpers each write one piece, and a section or
 * table started by one must be ended by its partner.
 */
#include "drawing/dxf_sections.h"

#include <cassert>

namespace wegplot {
namespace {

using namespace dxf_code;

// A4 in millimetres, and the units whose length in millimetres the paper
// limits are written in.
constexpr double kPaperShortSideMm = 210;
constexpr double kPaperLongSideMm = 297;
constexpr int kInsunitsFoot = 2;
constexpr int kInsunitsMetre = 6;
constexpr double kFootMm = 304.8;
constexpr double kMetreMm = 1000;

void WriteSectionStart(FileLines& out, std::string_view name) {
  WriteGroup<kEntity>(out, "SECTION");
  WriteGroup<kName>(out, name);
}

void WriteSectionEnd(FileLines& out) { WriteGroup<kEntity>(out, "ENDSEC"); }

// The header up to its limits, whose variables come next: the comment stands
// inside the section, after SECTION and before the section's name.
void WriteHeaderStart(FileLines& out) {
  // Spelled out because WriteSectionStart would put the name straight after SECTION, leaving no
  // place for the comment. The section stays open for the caller's variables.
  WriteGroup<kEntity>(out, "SECTION");
  WriteGroup<kComment>(out, kDrawingComment);
  WriteGroup<kName>(out, "HEADER");
  WriteGroup<kVariable>(out, "$TEXTSTYLE");
  WriteGroup<kStyle>(out, kTextStyle);
}

template <typename Line>
void WriteLimits(FileLines& out, const LimitLines<Line>& limits) {
  WriteGroup<kVariable>(out, "$EXTMIN");
  WriteGroup<kX>(out, limits.lower_x);
  WriteGroup<kY>(out, limits.lower_y);
  WriteGroup<kVariable>(out, "$EXTMAX");
  WriteGroup<kX>(out, limits.upper_x);
  WriteGroup<kY>(out, limits.upper_y);
}

void WriteTableStart(FileLines& out, std::string_view name, int entries) {
  WriteGroup<kEntity>(out, "TABLE");
  WriteGroup<kName>(out, name);
  // In a table's head this group carries the number of entries, while inside an entry it carries
  // that entry's flags. The count has to agree with the entries written before WriteTableEnd.
  WriteGroup<kFlags>(out, entries);
}

void WriteTableEnd(FileLines& out) { WriteGroup<kEntity>(out, "ENDTAB"); }

// The one line type, every layer the drawing uses, the one text style.
void WriteTables(FileLines& out, const std::vector<LayerEntry>& layers) {
  WriteSectionStart(out, "TABLES");
  // Comes before the layers, as each of them refers to CONTINUOUS by name.
  WriteTableStart(out, "LTYPE", 1);
  WriteGroup<kEntity>(out, "LTYPE");
  WriteGroup<kName>(out, "CONTINUOUS");
  WriteGroup<kFlags>(out, 0);
  WriteGroup<kDescription>(out, "Solid line");
  WriteGroup<72>(out, 65);
  WriteGroup<73>(out, 0);
  WriteGroup<kSize>(out, "0.0");
  WriteTableEnd(out);
  WriteTableStart(out, "LAYER", static_cast<int>(layers.size()));
  for (const LayerEntry& layer : layers) {
    WriteGroup<kEntity>(out, "LAYER");
    WriteGroup<kName>(out, layer.name);
    WriteGroup<kFlags>(out, 0);
    WriteGroup<kColour>(out, layer.colour);
    WriteGroup<kLineType>(out, "CONTINUOUS");
  }
  WriteTableEnd(out);
  WriteTableStart(out, "STYLE", 1);
  WriteGroup<kEntity>(out, "STYLE");
  // The same constant that the header gives for $TEXTSTYLE, so the style named there is defined
  // here.
  WriteGroup<kName>(out, kTextStyle);
  WriteGroup<kFlags>(out, 0);
  // A style height of 0 means not fixed in DXF: each TEXT brings its own.
  WriteGroup<kSize>(out, "0.0");
  WriteGroup<41>(out, "1.0");
  WriteGroup<50>(out, "0.0");
  WriteGroup<71>(out, 0);
  WriteGroup<42>(out, "0.2");
  WriteGroup<kDescription>(out, "txt");
  WriteGroup<4>(out, "");
  WriteTableEnd(out);
  WriteSectionEnd(out);
}

}  // namespace

std::vector<LayerEntry> DrawingLayers(bool waypoints, const std::vector<std::string>& tracks,
                                      const std::vector<std::int16_t>& routes) {
  // The DXF colour numbers: layer 0 white, waypoints red, the tracks in turn
  // blue, yellow, azure, violet, amber, olive, teal and pink (none a route's),
  // the routes green, magenta, cyan and orange.
  constexpr int kLayerZeroColour = 7;
  constexpr int kWaypointColour = 1;
  constexpr int kTrackColours[] = {5, 2, 140, 200, 40, 54, 130, 230};
  constexpr int kRouteColours[] = {3, 6, 4, 30};
  std::vector<LayerEntry> layers{{"0", kLayerZeroColour}};
  if (waypoints) layers.push_back({std::string(kWaypointLayer), kWaypointColour});
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    // Colours go by position and wrap round: the ninth track has i = 8, 8 % 8 = 0, and is blue
    // again.
    layers.push_back({tracks[i], kTrackColours[i % std::size(kTrackColours)]});
  }
  for (std::size_t i = 0; i < routes.size(); ++i) {
    // The place in the list picks the colour, not the route number: a lone route 7 is green, and a
    // fifth route is green again.
    layers.push_back({RouteLayerName(routes[i]), kRouteColours[i % std::size(kRouteColours)]});
  }
  return layers;
}

std::optional<Paper> PaperFor(int insunits, const DrawingBox<double>& box) {
  // Stays 0 for any unit but metres and feet, which the test below turns into nullopt.
  double unit_mm = 0;
  if (insunits == kInsunitsMetre) unit_mm = kMetreMm;
  if (insunits == kInsunitsFoot) unit_mm = kFootMm;
  if (unit_mm == 0) return std::nullopt;
  // Strictly wider, so a square box gets upright paper.
  const bool lying = box.x_high - box.x_low > box.y_high - box.y_low;
  const double short_side = kPaperShortSideMm / unit_mm;
  const double long_side = kPaperLongSideMm / unit_mm;
  const Paper paper = lying ? Paper{long_side, short_side} : Paper{short_side, long_side};
  assert(paper.width > 0 && paper.height > 0);
  return paper;
}

void WriteHeader(FileLines& out, const LimitLines<FreeLine>& limits,
                 const std::vector<LayerEntry>* layers) {
  WriteHeaderStart(out);
  WriteLimits(out, limits);
  WriteSectionEnd(out);
  // Null leaves the TABLES section out; an empty list still writes it, with a LAYER table of 0
  // entries.
  if (layers != nullptr) WriteTables(out, *layers);
  WriteSectionStart(out, "ENTITIES");
  out.Commit();
}

void WriteHeader(FileLines& out, const LimitLines<CoordinateLine>& limits,
                 const GeoreferencedHeader& header) {
  WriteHeaderStart(out);
  WriteLimits(out, limits);
  WriteGroup<kVariable>(out, "$INSUNITS");
  WriteGroup<kFlags>(out, header.insunits);
  WriteGroup<kVariable>(out, "$MEASUREMENT");
  WriteGroup<kFlags>(out, header.measurement);
  // Without a paper both limits are left out together, and the reader falls back on its own
  // default.
  if (header.paper) {
    WriteGroup<kVariable>(out, "$PLIMMIN");
    WriteGroup<kX>(out, CoordinateLine(0));
    WriteGroup<kY>(out, CoordinateLine(0));
    WriteGroup<kVariable>(out, "$PLIMMAX");
    WriteGroup<kX>(out, CoordinateLine(header.paper->width));
    WriteGroup<kY>(out, CoordinateLine(header.paper->height));
  }
  WriteGroup<kVariable>(out, "$DWGCODEPAGE");
  WriteGroup<kDescription>(out, "ANSI_1252");
  WriteSectionEnd(out);
  WriteTables(out, header.layers);
  WriteSectionStart(out, "ENTITIES");
  out.Commit();
}

void WriteDrawingEnd(FileLines& out) {
  // Closes the ENTITIES section that WriteHeader left open.
  WriteSectionEnd(out);
  WriteGroup<kEntity>(out, "EOF");
  out.Commit();
}

}  // namespace wegplot
