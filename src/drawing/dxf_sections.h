// The sections of a drawing around its entities: the header (and, for a
// drawing in a coordinate system, the tables of its line type, layers and
// text style), the opening of the entities, and the end of the file.
//
//   plane: WriteHeader(out, {F lines of the limits})
//     -> 0 SECTION 999 WEGPLOT V1.1 1/96 2 HEADER 9 $TEXTSTYLE 7 STANDARD
//        9 $EXTMIN 10 x 20 y 9 $EXTMAX 10 x 20 y 0 ENDSEC 0 SECTION 2 ENTITIES
//   in a coordinate system: the same limits, then $INSUNITS, $MEASUREMENT,
//     $DWGCODEPAGE, ENDSEC, a TABLES section, then the ENTITIES opening
//   WriteDrawingEnd(out) -> 0 ENDSEC 0 EOF
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/dxf_output.h"
#include "drawing/placement.h"

namespace wegplot {

// The header comment of every drawing: a fixed text of the drawing, which
// stays as it is whatever the program's own version.
inline constexpr std::string_view kDrawingComment = "WEGPLOT V1.1 1/96";

// The drawing limits as their value lines, in the drawing's value form.
template <typename Line>
struct LimitLines {
  Line lower_x, lower_y, upper_x, upper_y;
};

// A layer of a drawing's layer table and its colour (a DXF colour number).
struct LayerEntry {
  std::string name;
  int colour;
};

// The layers a drawing lists, each with its colour: 0, WAYPOINT when it has
// waypoints, the track layers (TRACK, or a GPX's own), the route layers.
//   (true, {"TRACK"}, {1, 2}) -> 0 white, WAYPOINT red, TRACK blue, ROUTE-1
//                                green, ROUTE-2 magenta
std::vector<LayerEntry> DrawingLayers(bool waypoints, const std::vector<std::string>& tracks,
                                      const std::vector<std::int16_t>& routes);
// The paper for $PLIMMIN (0, 0) and $PLIMMAX, in the drawing's unit.
struct Paper {
  double width = 0, height = 0;
};

// A4 in the unit of $INSUNITS `insunits`, upright, or lying when the box is
// wider than high. A reader that prints takes the paper from these limits;
// without them LibreCAD takes 210 x 297 drawing units, a page 210 m wide in
// metres, that pdftoppm cannot render. Only for metres and feet: a reader
// that does not know the code of a unit (US survey feet, 21) takes the
// limits as millimetres, and its default paper, 210 x 297 of them, is then
// right.
//   metres, 8 km x 5 km -> (0.297, 0.21)      feet, 1 x 2 -> (0.68897.., 0.97440..)
//   US survey feet, or no unit -> nullopt
std::optional<Paper> PaperFor(int insunits, const DrawingBox<double>& box);

// What a drawing in a coordinate system adds to its header: the unit
// ($INSUNITS, $MEASUREMENT), the paper, and the layers it uses.
struct GeoreferencedHeader {
  int insunits = 0;
  int measurement = 1;
  std::optional<Paper> paper;
  std::vector<LayerEntry> layers;
};

// The plane drawing's 28 header lines, the ENTITIES opening included; with
// `layers` (a GPX's drawing) a TABLES section that lists them before it.
void WriteHeader(FileLines& out, const LimitLines<FreeLine>& limits,
                 const std::vector<LayerEntry>* layers = nullptr);
// The header and tables of a drawing in a coordinate system, the ENTITIES
// opening included.
void WriteHeader(FileLines& out, const LimitLines<CoordinateLine>& limits,
                 const GeoreferencedHeader& header);
// The end of the entities and of the file.
void WriteDrawingEnd(FileLines& out);

}  // namespace wegplot
