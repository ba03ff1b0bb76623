#include "drawing/georeferenced_drawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/failure.h"
#include "platform/interrupts.h"
#include "textio/number_text.h"

namespace wegplot {
namespace {

constexpr std::string_view kTrackLayer = "TRACK";
constexpr std::string_view kWaypointLayer = "WAYPOINT";
constexpr std::string_view kRouteLayerPrefix = "ROUTE-";
constexpr std::string_view kRouteTitlePrefix = "ROUTE: ";

// The symbol sizes as shares of the reference length, the larger span of
// the projected extents, as in the plane drawing.
constexpr double kWaypointRadiusShare = 0.005;
constexpr double kMarkSizeShare = 0.0005;
constexpr double kLabelHeightShare = 0.015;
constexpr double kRouteTitlePlace = 0.4;
constexpr double kRouteTitleHeightFactor = 1.5;
constexpr int kCrossReach = 2;

// Layer colours (the DXF colour numbers): waypoints red, the track blue,
// the routes in turn green, magenta, cyan and orange; layer 0 white.
constexpr int kLayerZeroColour = 7;
constexpr int kWaypointColour = 1;
constexpr int kTrackColour = 5;
constexpr int kRouteColours[] = {3, 6, 4, 30};

// Coordinates are written to a millionth of the unit; beyond this size the
// millionths no longer fit a 64-bit count, and the shortest text is used.
constexpr double kMillionths = 1e6;
constexpr double kLargestFixedValue = 9e12;
// Room for any coordinate text: a double's integer digits in full.
constexpr std::size_t kCoordinateRoom = 340;

// The written lines collect here and go to the file in pieces this large.
constexpr std::size_t kOutChunk = 64 * 1024;

// A record as the scratch file stores it: this head, then its text.
struct StoredHead {
  std::uint8_t kind;
  std::int16_t route_number;
  std::uint32_t text_length;
  double x;
  double y;
};

bool HasPosition(RecordKind kind) {
  return kind == RecordKind::kTrackPoint || kind == RecordKind::kWaypoint ||
         kind == RecordKind::kRouteWaypoint;
}

std::string_view TagOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::kTrackPoint: return "T";
    case RecordKind::kWaypoint: return "W";
    case RecordKind::kRouteWaypoint: return "R";
    case RecordKind::kRouteHeader: return "Title";
    case RecordKind::kUnknown: break;
  }
  return "";
}

// "ROUTE-" and the number: 3 -> ROUTE-3, -2 -> ROUTE--2.
std::string RouteLayer(std::int16_t number) { return std::string(kRouteLayerPrefix) + std::to_string(number); }

// Writes `value` at `out` (kCoordinateRoom bytes); returns the end.
char* PutCoordinate(char* out, double value) {
  if (std::abs(value) < kLargestFixedValue) {
    std::int64_t count = std::llround(value * kMillionths);
    if (count < 0) {
      *out++ = '-';
      count = -count;
    }
    const std::int64_t whole = count / 1000000;
    std::int64_t part = count % 1000000;
    out = std::to_chars(out, out + 20, whole).ptr;
    if (part != 0) {
      *out++ = '.';
      int digits = 6;
      while (part % 10 == 0) {
        part /= 10;
        --digits;
      }
      for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + part % 10);
        part /= 10;
      }
      out += digits;
    }
    return out;
  }
  return std::to_chars(out, out + kCoordinateRoom, value, std::chars_format::fixed).ptr;
}

// The lines of the drawing, collected and handed to the file in chunks.
class Out {
 public:
  explicit Out(OutputFile& file) : file_(file) { text_.reserve(kOutChunk + 1024); }
  ~Out() = default;

  void Add(std::string_view bytes) { text_.append(bytes); }
  void Line(std::string_view text) {
    text_.append(text);
    text_.append("\r\n");
  }
  // A group: its code line and its value line.
  void Group(std::string_view code, std::string_view value) {
    Line(code);
    Line(value);
  }
  void Group(std::string_view code, int value) { Group(code, std::to_string(value)); }
  void Number(std::string_view code, double value) {
    Line(code);
    char digits[kCoordinateRoom];
    text_.append(digits, PutCoordinate(digits, value));
    text_.append("\r\n");
  }
  // A value line of text from the data: a CR or LF in it becomes a blank,
  // so no name can end its line early and add groups of its own.
  void TextLine(std::string_view text) {
    const std::size_t from = text_.size();
    text_.append(text);
    for (std::size_t i = from; i < text_.size(); ++i) {
      if (text_[i] == '\r' || text_[i] == '\n') text_[i] = ' ';
    }
    text_.append("\r\n");
  }
  // Hands what is collected to the file once it is a chunk.
  void Commit() {
    if (text_.size() >= kOutChunk) Flush();
  }
  void Flush() {
    file_.Write(text_);
    text_.clear();
  }

 private:
  OutputFile& file_;
  std::string text_;
};

struct Point {
  double x = 0;
  double y = 0;
};

// The sizes and places that follow from the extents.
struct Sizes {
  explicit Sizes(const ProjectedBox& box) {
    const double x_span = box.x_high - box.x_low;
    const double y_span = box.y_high - box.y_low;
    // Equal spans take the east-west one, as the plane drawing does.
    const double reference = y_span > x_span ? y_span : x_span;
    waypoint_radius = reference * kWaypointRadiusShare;
    mark_size = reference * kMarkSizeShare;
    label_height = reference * kLabelHeightShare;
    title = {box.x_low + x_span * kRouteTitlePlace, box.y_low};
    title_height = label_height * kRouteTitleHeightFactor;
  }
  double waypoint_radius, mark_size, label_height, title_height;
  Point title;
};

void Head(Out& out, std::string_view entity, std::string_view layer) {
  out.Group("0", entity);
  out.Group("8", layer);
}

void AddPosition(Out& out, const Point& p) {
  out.Number("10", p.x);
  out.Number("20", p.y);
}

void AddPoint(Out& out, std::string_view layer, const Point& p) {
  Head(out, "POINT", layer);
  AddPosition(out, p);
}

void AddCircle(Out& out, std::string_view layer, const Point& p, double radius) {
  Head(out, "CIRCLE", layer);
  AddPosition(out, p);
  out.Number("40", radius);
}

void AddText(Out& out, std::string_view layer, const Point& p, double height,
             std::string_view prefix, std::string_view text) {
  Head(out, "TEXT", layer);
  AddPosition(out, p);
  out.Number("40", height);
  out.Line("1");
  out.Add(prefix);
  out.TextLine(text);
  out.Group("7", "STANDARD");
}

void AddLine(Out& out, std::string_view layer, const Point& from, const Point& to) {
  Head(out, "LINE", layer);
  AddPosition(out, from);
  out.Number("11", to.x);
  out.Number("21", to.y);
}

// Reads the stored records one by one.
class StoredReader {
 public:
  explicit StoredReader(ScratchStore& store) : store_(store) { store_.Rewind(); }
  bool Next() {
    if (store_.Read(&head, sizeof head) != sizeof head) return false;
    text.resize(head.text_length);
    if (store_.Read(text.data(), text.size()) != text.size()) Raise(kInputPastEndOfFile);
    return true;
  }
  RecordKind Kind() const { return static_cast<RecordKind>(head.kind); }
  Point At() const { return {head.x, head.y}; }

  StoredHead head{};
  std::string text;

 private:
  ScratchStore& store_;
};

}  // namespace

std::string CoordinateText(double value) {
  char digits[kCoordinateRoom];
  return std::string(digits, PutCoordinate(digits, value));
}

GeoreferencedDrawing::GeoreferencedDrawing(const CrsTransform& crs, const DrawingStyle& style,
                                           const std::string& scratch_folder)
    : crs_(crs), style_(style), store_(scratch_folder), route_seen_(1 << 16, false) {
  pending_.reserve(CrsTransform::kBatchSize);
  x_.reserve(CrsTransform::kBatchSize);
  y_.reserve(CrsTransform::kBatchSize);
}

void GeoreferencedDrawing::Read(PointFileReader& points, std::string& failed_record) {
  do {
    const PointRecord& record = points.Read();
    Pending pending{record.kind, 0, record.latitude, record.longitude, pending_texts_.size(),
                    record.text.size()};
    pending_texts_.append(record.text);
    if (record.kind == RecordKind::kRouteHeader) {
      pending.route_number = static_cast<std::int16_t>(record.route_number);
    }
    pending_.push_back(pending);
    if (HasPosition(record.kind)) {
      x_.push_back(record.longitude);
      y_.push_back(record.latitude);
      if (x_.size() == CrsTransform::kBatchSize) TransformBatch(failed_record);
    }
  } while (!points.AtEnd());
  TransformBatch(failed_record);
}

void GeoreferencedDrawing::TransformBatch(std::string& failed_record) {
  PollInterrupt();
  const std::size_t done = crs_.Transform(x_.data(), y_.data(), x_.size());
  std::size_t position = 0;
  for (const Pending& pending : pending_) {
    const std::string_view text(pending_texts_.data() + pending.text_at, pending.text_length);
    StoredHead head{static_cast<std::uint8_t>(pending.kind), pending.route_number,
                    static_cast<std::uint32_t>(text.size()), 0, 0};
    if (HasPosition(pending.kind)) {
      if (position == done) {
        char number[kMaxNumberTextLength];
        failed_record = std::string(TagOf(pending.kind)) + ",";
        failed_record.append(number, FormatNumberText(number, pending.latitude));
        failed_record += " ,";
        failed_record.append(number, FormatNumberText(number, pending.longitude));
        failed_record += " ";
        if (pending.kind != RecordKind::kTrackPoint) failed_record += "," + std::string(text);
        Raise(kIllegalFunctionCall);
      }
      head.x = x_[position];
      head.y = y_[position];
      ++position;
      if (!any_position_) box_ = {head.x, head.x, head.y, head.y};
      any_position_ = true;
      box_.x_low = std::min(box_.x_low, head.x);
      box_.x_high = std::max(box_.x_high, head.x);
      box_.y_low = std::min(box_.y_low, head.y);
      box_.y_high = std::max(box_.y_high, head.y);
      if (!crs_.InAreaOfUse(pending.latitude, pending.longitude)) ++outside_;
      if (pending.kind == RecordKind::kTrackPoint) any_track_point_ = true;
      if (pending.kind == RecordKind::kWaypoint) any_waypoint_ = true;
    } else if (pending.kind == RecordKind::kRouteHeader) {
      const auto slot = static_cast<std::uint16_t>(pending.route_number);
      if (!route_seen_[slot]) route_numbers_.push_back(pending.route_number);
      route_seen_[slot] = true;
    }
    store_.Append(&head, sizeof head);
    store_.Append(text.data(), text.size());
  }
  pending_.clear();
  pending_texts_.clear();
  x_.clear();
  y_.clear();
}

void GeoreferencedDrawing::Write(OutputFile& drawing) {
  Out out(drawing);
  const DrawingUnit& unit = crs_.Unit();
  out.Add("0\r\nSECTION\r\n999\r\n");
  out.Line(kDrawingComment);
  out.Add("2\r\nHEADER\r\n9\r\n$TEXTSTYLE\r\n7\r\nSTANDARD\r\n9\r\n$EXTMIN\r\n");
  AddPosition(out, {box_.x_low, box_.y_low});
  out.Line("9");
  out.Line("$EXTMAX");
  AddPosition(out, {box_.x_high, box_.y_high});
  out.Group("9", "$INSUNITS");
  out.Group("70", unit.insunits);
  out.Group("9", "$MEASUREMENT");
  out.Group("70", unit.measurement);
  out.Group("9", "$DWGCODEPAGE");
  out.Group("3", "ANSI_1252");
  out.Add("0\r\nENDSEC\r\n");

  // The tables: the one line type, every layer the drawing uses, the one
  // text style.
  out.Add("0\r\nSECTION\r\n2\r\nTABLES\r\n");
  out.Add("0\r\nTABLE\r\n2\r\nLTYPE\r\n70\r\n1\r\n");
  out.Add("0\r\nLTYPE\r\n2\r\nCONTINUOUS\r\n70\r\n0\r\n3\r\nSolid line\r\n72\r\n65\r\n73\r\n0\r\n"
          "40\r\n0.0\r\n0\r\nENDTAB\r\n");
  struct Layer {
    std::string name;
    int colour;
  };
  std::vector<Layer> layers = {{"0", kLayerZeroColour}};
  if (any_waypoint_) layers.push_back({std::string(kWaypointLayer), kWaypointColour});
  if (any_track_point_) layers.push_back({std::string(kTrackLayer), kTrackColour});
  for (std::size_t i = 0; i < route_numbers_.size(); ++i) {
    layers.push_back({RouteLayer(route_numbers_[i]), kRouteColours[i % std::size(kRouteColours)]});
  }
  out.Add("0\r\nTABLE\r\n2\r\nLAYER\r\n");
  out.Group("70", static_cast<int>(layers.size()));
  for (const Layer& layer : layers) {
    out.Group("0", "LAYER");
    out.Group("2", layer.name);
    out.Group("70", 0);
    out.Group("62", layer.colour);
    out.Group("6", "CONTINUOUS");
    out.Commit();
  }
  out.Add("0\r\nENDTAB\r\n");
  out.Add("0\r\nTABLE\r\n2\r\nSTYLE\r\n70\r\n1\r\n0\r\nSTYLE\r\n2\r\nSTANDARD\r\n70\r\n0\r\n40\r\n"
          "0.0\r\n41\r\n1.0\r\n50\r\n0.0\r\n71\r\n0\r\n42\r\n0.2\r\n3\r\ntxt\r\n4\r\n\r\n"
          "0\r\nENDTAB\r\n0\r\nENDSEC\r\n");
  out.Add("0\r\nSECTION\r\n2\r\nENTITIES\r\n");
  out.Flush();
  if (style_.connect_lines) WritePolylines(drawing);
  WriteEntities(drawing);
  drawing.Write("0\r\nENDSEC\r\n0\r\nEOF\r\n");
}

// Each run of track points that today's rule joins by lines, as one
// POLYLINE: from the point the run's first track point is joined to (the
// track point or route waypoint before it) to its last track point. A
// route waypoint ends a run; the first track point of the file is joined
// to nothing before it.
void GeoreferencedDrawing::WritePolylines(OutputFile& drawing) {
  Out out(drawing);
  StoredReader stored(store_);
  bool have_previous = false;  // a point a track point may be joined to
  Point previous;
  std::int64_t vertices = 0;  // in the open run; 1 until it is written
  bool first_track_point = true;
  auto vertex = [&](const Point& p) {
    Head(out, "VERTEX", kTrackLayer);
    AddPosition(out, p);
  };
  auto end_run = [&] {
    if (vertices >= 2) Head(out, "SEQEND", kTrackLayer);
    vertices = 0;
  };
  while (stored.Next()) {
    const Point p = stored.At();
    switch (stored.Kind()) {
      case RecordKind::kTrackPoint:
        if (vertices == 0 && !first_track_point && have_previous) vertices = 1;
        if (vertices == 1) {
          Head(out, "POLYLINE", kTrackLayer);
          out.Add("66\r\n1\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n");
          vertex(previous);
        }
        if (vertices >= 1) vertex(p);
        ++vertices;
        first_track_point = false;
        previous = p;
        have_previous = true;
        break;
      case RecordKind::kRouteWaypoint:
        end_run();
        previous = p;
        have_previous = true;
        break;
      default: break;
    }
    out.Commit();
  }
  end_run();
  out.Flush();
}

// Every record's entities in order, as the plane drawing has them, less the
// track lines (the polylines). Route lines join each route waypoint but the
// file's first to the point before it, which with lines on may be a track
// point.
void GeoreferencedDrawing::WriteEntities(OutputFile& drawing) {
  Out out(drawing);
  const Sizes sizes(box_);
  StoredReader stored(store_);
  std::string route_layer;
  Point previous;
  bool first_route_waypoint = true;
  while (stored.Next()) {
    const Point p = stored.At();
    switch (stored.Kind()) {
      case RecordKind::kTrackPoint:
        switch (style_.track_symbol) {
          case TrackSymbol::kPoint: AddPoint(out, kTrackLayer, p); break;
          case TrackSymbol::kCircle: AddCircle(out, kTrackLayer, p, sizes.mark_size); break;
          case TrackSymbol::kCross: {
            const double reach = sizes.mark_size * kCrossReach;
            AddLine(out, kTrackLayer, {p.x - reach, p.y}, {p.x + reach, p.y});
            AddLine(out, kTrackLayer, {p.x, p.y - reach}, {p.x, p.y + reach});
            break;
          }
        }
        if (style_.connect_lines) previous = p;
        break;
      case RecordKind::kWaypoint:
        AddPoint(out, kWaypointLayer, p);
        AddText(out, kWaypointLayer, p, sizes.label_height, "", stored.text);
        AddCircle(out, kWaypointLayer, p, sizes.waypoint_radius);
        break;
      case RecordKind::kRouteHeader:
        route_layer = RouteLayer(stored.head.route_number);
        AddText(out, route_layer, sizes.title, sizes.title_height, kRouteTitlePrefix,
                stored.text);
        break;
      case RecordKind::kRouteWaypoint:
        AddCircle(out, route_layer, p, sizes.mark_size);
        AddText(out, route_layer, p, sizes.label_height, "", stored.text);
        if (!first_route_waypoint) AddLine(out, route_layer, p, previous);
        first_route_waypoint = false;
        previous = p;
        break;
      case RecordKind::kUnknown: break;
    }
    out.Commit();
  }
  out.Flush();
}

}  // namespace wegplot
