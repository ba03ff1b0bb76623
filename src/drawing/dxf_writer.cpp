#include "drawing/dxf_writer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/interrupts.h"
#include "textio/number_text.h"

namespace wegplot {
namespace {

using Extended = long double;

constexpr std::string_view kRouteLayerPrefix = "ROUTE-";
constexpr std::string_view kRouteTitlePrefix = "ROUTE: ";
// Where the route titles stand along the bottom edge of the plot box, and
// how much higher than the labels they are.
constexpr float kRouteTitlePlace = 0.4f;
constexpr float kRouteTitleHeightFactor = 1.5f;
// A cross reaches this many mark sizes from its point.
constexpr int kCrossReach = 2;

// Counts over the whole point file; 64-bit, so they never come back to 1.
struct PassState {
  std::int64_t track_points_read = 0;
  std::int64_t route_waypoints_read = 0;
  PlanePoint previous_point;  // shared by track points and route waypoints
  std::string route_layer;
  std::unique_ptr<LatitudeCosines> cosines = std::make_unique<LatitudeCosines>();
};

// One line: the text and CR LF.  WriteLine(f, "0") -> "0\r\n"
void WriteLine(OutputFile& out, std::string_view text) {
  out.Write(text);
  out.Write("\r\n");
}

// A value line of text read from WEG.DAT: each CR and LF in it becomes a
// blank, so that no name or title can end its line early and add groups
// of its own.  "A\r\n0" -> "A  0\r\n"
void WriteTextLine(OutputFile& out, std::string_view text) {
  for (std::size_t end; (end = text.find_first_of("\r\n")) != std::string_view::npos;) {
    out.Write(text.substr(0, end));
    out.Put(' ');
    text.remove_prefix(end + 1);
  }
  WriteLine(out, text);
}

// F form: the free-format number form, one trailing blank.  0.5f -> " .5 \r\n"
void WriteFree(OutputFile& out, float value) {
  char buffer[kMaxNumberTextLength + 3];
  std::size_t length = FormatNumberText(buffer, value);
  buffer[length++] = ' ';
  buffer[length++] = '\r';
  buffer[length++] = '\n';
  out.Write(std::string_view(buffer, length));
}

// N form: the number-to-text form, no trailing blank.  0.5f -> " .5\r\n"
void WriteNumberString(OutputFile& out, float value) {
  char buffer[kMaxNumberTextLength + 2];
  std::size_t length = FormatNumberText(buffer, value);
  buffer[length++] = '\r';
  buffer[length++] = '\n';
  out.Write(std::string_view(buffer, length));
}

void WriteHeader(OutputFile& out, const HeaderLimits& limits) {
  WriteLine(out, "0");
  WriteLine(out, "SECTION");
  WriteLine(out, "999");
  WriteLine(out, kDrawingComment);
  WriteLine(out, "2");
  WriteLine(out, "HEADER");
  WriteLine(out, "9");
  WriteLine(out, "$TEXTSTYLE");
  WriteLine(out, "7");
  WriteLine(out, "STANDARD");
  WriteLine(out, "9");
  WriteLine(out, "$EXTMIN");
  WriteLine(out, "10");
  WriteFree(out, limits.lower_x);
  WriteLine(out, "20");
  WriteFree(out, limits.lower_y);
  WriteLine(out, "9");
  WriteLine(out, "$EXTMAX");
  WriteLine(out, "10");
  WriteFree(out, limits.upper_x);
  WriteLine(out, "20");
  WriteFree(out, limits.upper_y);
  WriteLine(out, "0");
  WriteLine(out, "ENDSEC");
  WriteLine(out, "0");
  WriteLine(out, "SECTION");
  WriteLine(out, "2");
  WriteLine(out, "ENTITIES");
}

// Entity start: group 0 with the entity name, group 8 with the layer.
void BeginEntity(OutputFile& out, std::string_view entity, std::string_view layer) {
  WriteLine(out, "0");
  WriteLine(out, entity);
  WriteLine(out, "8");
  WriteLine(out, layer);
}

void WritePosition(OutputFile& out, PlanePoint point) {
  WriteLine(out, "10");
  WriteFree(out, point.x);
  WriteLine(out, "20");
  WriteFree(out, point.y);
}

void WritePoint(OutputFile& out, std::string_view layer, PlanePoint point) {
  BeginEntity(out, "POINT", layer);
  WritePosition(out, point);
}

void WriteCircle(OutputFile& out, std::string_view layer, PlanePoint centre, float radius) {
  BeginEntity(out, "CIRCLE", layer);
  WritePosition(out, centre);
  WriteLine(out, "40");
  WriteNumberString(out, radius);
}

// A label starting at the point given.
void WriteLabel(OutputFile& out, std::string_view layer, PlanePoint start, float height,
                std::string_view text) {
  BeginEntity(out, "TEXT", layer);
  WritePosition(out, start);
  WriteLine(out, "40");
  WriteNumberString(out, height);
  WriteLine(out, "1");
  WriteTextLine(out, text);
  WriteLine(out, "7");
  WriteLine(out, "STANDARD");
}

void WriteLineEntity(OutputFile& out, std::string_view layer, PlanePoint from, PlanePoint to) {
  BeginEntity(out, "LINE", layer);
  WritePosition(out, from);
  WriteLine(out, "11");
  WriteFree(out, to.x);
  WriteLine(out, "21");
  WriteFree(out, to.y);
}

// Two strokes through the point, 2 x MarkSize each way: horizontal first.
void WriteCross(OutputFile& out, PlanePoint point, float mark_size) {
  const Extended x = point.x;
  const Extended y = point.y;
  const Extended size = mark_size;
  WriteLineEntity(out, "TRACK", {StoreSingle(x - size * kCrossReach), point.y},
                  {StoreSingle(size * kCrossReach + x), point.y});
  WriteLineEntity(out, "TRACK", {point.x, StoreSingle(y - size * kCrossReach)},
                  {point.x, StoreSingle(size * kCrossReach + y)});
}

// The first point of its kind in the file only remembers itself; every later
// one is joined back to the shared previous point.
void ConnectToPrevious(OutputFile& out, PassState& state, std::string_view layer,
                       std::int64_t points_read, PlanePoint point) {
  if (points_read != 1) WriteLineEntity(out, layer, point, state.previous_point);
  state.previous_point = point;
}

void WriteTrackPoint(OutputFile& out, PassState& state, const Projection& projection,
                     const DrawingStyle& style, const PointRecord& record) {
  const PlanePoint point =
      ProjectPoint(projection, *state.cosines, record.latitude, record.longitude);
  ++state.track_points_read;
  switch (style.track_symbol) {
    case TrackSymbol::kPoint: WritePoint(out, "TRACK", point); break;
    case TrackSymbol::kCircle: WriteCircle(out, "TRACK", point, projection.mark_size); break;
    case TrackSymbol::kCross: WriteCross(out, point, projection.mark_size); break;
  }
  if (style.connect_lines) {
    ConnectToPrevious(out, state, "TRACK", state.track_points_read, point);
  }
}

void WriteWaypoint(OutputFile& out, PassState& state, const Projection& projection,
                   const PointRecord& record) {
  const PlanePoint point =
      ProjectPoint(projection, *state.cosines, record.latitude, record.longitude);
  WritePoint(out, "WAYPOINT", point);
  WriteLabel(out, "WAYPOINT", point, projection.label_height, record.text);
  WriteCircle(out, "WAYPOINT", point, projection.waypoint_radius);
}

// "ROUTE-" and the route number without its sign blank: 3 -> ROUTE-3,
// -2 -> ROUTE--2.
void SetRouteLayer(PassState& state, std::int16_t route_number) {
  char buffer[kMaxNumberTextLength];
  const std::size_t length = FormatNumberText(buffer, std::int64_t{route_number});
  std::size_t first = 0;
  while (first < length && buffer[first] == ' ') ++first;
  state.route_layer.assign(kRouteLayerPrefix);
  state.route_layer.append(buffer + first, length - first);
}

// The title TEXT of a route, 0.4 of the way along the bottom of the plot box;
// both coordinates in the N form.
void WriteRouteTitle(OutputFile& out, const PassState& state, const Projection& projection,
                     const PointRecord& record) {
  const Extended x_low = projection.x_low;
  const Extended x_high = projection.x_high;
  BeginEntity(out, "TEXT", state.route_layer);
  WriteLine(out, "10");
  WriteNumberString(out, StoreSingle(x_low + (x_high - x_low) * kRouteTitlePlace));
  WriteLine(out, "20");
  WriteNumberString(out, projection.y_low);
  WriteLine(out, "40");
  WriteNumberString(
      out, StoreSingle(Extended{projection.label_height} * kRouteTitleHeightFactor));
  WriteLine(out, "1");
  out.Write(kRouteTitlePrefix);
  WriteTextLine(out, record.text);
  WriteLine(out, "7");
  WriteLine(out, "STANDARD");
}

void WriteRouteWaypoint(OutputFile& out, PassState& state, const Projection& projection,
                        const PointRecord& record) {
  const PlanePoint point =
      ProjectPoint(projection, *state.cosines, record.latitude, record.longitude);
  ++state.route_waypoints_read;
  WriteCircle(out, state.route_layer, point, projection.mark_size);
  WriteLabel(out, state.route_layer, point, projection.label_height, record.text);
  ConnectToPrevious(out, state, state.route_layer, state.route_waypoints_read, point);
}

}  // namespace

void WriteDrawing(PointFileReader& points, const Projection& projection,
                  const DrawingStyle& style, OutputFile& drawing) {
  WriteHeader(drawing, ComputeHeaderLimits(projection));

  PassState state;
  do {
    PollInterrupt();
    const PointRecord& record = points.Read();
    switch (record.kind) {
      case RecordKind::kTrackPoint:
        WriteTrackPoint(drawing, state, projection, style, record);
        break;
      case RecordKind::kWaypoint: WriteWaypoint(drawing, state, projection, record); break;
      case RecordKind::kRouteHeader:
        SetRouteLayer(state, static_cast<std::int16_t>(record.route_number));
        WriteRouteTitle(drawing, state, projection, record);
        break;
      case RecordKind::kRouteWaypoint:
        WriteRouteWaypoint(drawing, state, projection, record);
        break;
      case RecordKind::kUnknown: break;
    }
  } while (!points.AtEnd());

  WriteLine(drawing, "0");
  WriteLine(drawing, "ENDSEC");
  WriteLine(drawing, "0");
  WriteLine(drawing, "EOF");
}

}  // namespace wegplot
