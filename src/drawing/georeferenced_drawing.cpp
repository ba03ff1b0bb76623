#include "drawing/georeferenced_drawing.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "drawing/dxf_lines.h"
#include "platform/failure.h"
#include "platform/interrupt_poll.h"
#include "platform/workers.h"
#include "textio/number_text.h"
#include "textio/read_number.h"

namespace wegplot {
namespace {


// A4 in millimetres, and the units whose length in millimetres the paper
// limits are written in.
constexpr double kPaperShortSideMm = 210;
constexpr double kPaperLongSideMm = 297;
constexpr int kInsunitsFoot = 2;
constexpr int kInsunitsMetre = 6;
constexpr double kFootMm = 304.8;
constexpr double kMetreMm = 1000;

// A plotted map's symbols, on paper.
constexpr double kPlotLabelHeightMm = 2.5;
constexpr double kPlotWaypointRadiusMm = 1.5;
constexpr double kPlotMarkSizeMm = 0.5;
constexpr double kMillimetresPerMetre = 1000;

// Without a plot scale, the symbol sizes as shares of the reference length,
// the larger span of the projected extents, as in the plane drawing.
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
// millionths no longer fit a 64-bit count, and the shortest fixed-point
// text that reads back as the value is used.
constexpr double kMillionths = 1e6;
constexpr double kLargestFixedValue = 9e12;
// Room for any coordinate text: a double's integer digits in full.
constexpr std::size_t kCoordinateRoom = 340;

// The written bytes collect here and go to the file in pieces this large;
// a longer text (a name of up to 32767 characters) goes on its own.
constexpr std::size_t kOutChunk = 64 * 1024;
// Room enough for any entity but its name: fixed lines and at most five
// coordinate lines.
constexpr std::size_t kEntityRoom = 16 * kCoordinateRoom;

// A record as the scratch file stores it: this head, then the value lines
// of its coordinates ("2680721.63\r\n"), then its text. The coordinates are
// written once here, and copied from here into the entities; the few
// entities that compute with them read them back from their lines.
// Besides the records' kinds, two of its own: finished entities (their
// bytes as the text), and the position of a track point whose entity is
// among them, for a route line back to it.
constexpr std::uint8_t kStoredBytes = 0xFF;
constexpr std::uint8_t kStoredPosition = 0xFE;

// The heads of a track point's entities up to its X value.
constexpr std::string_view kTrackPointHead = "0\r\nPOINT\r\n8\r\nTRACK\r\n10\r\n";
constexpr std::string_view kTrackVertexHead = "0\r\nVERTEX\r\n8\r\nTRACK\r\n10\r\n";
constexpr std::string_view kPolylineHead =
    "0\r\nPOLYLINE\r\n8\r\nTRACK\r\n66\r\n1\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n";
constexpr std::string_view kSeqend = "0\r\nSEQEND\r\n8\r\nTRACK\r\n";

struct StoredHead {
  std::uint8_t kind;
  std::int16_t route_number;
  std::uint16_t x_length;
  std::uint16_t y_length;
  std::uint32_t text_length;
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
std::string RouteLayer(std::int16_t number) {
  return std::string(kRouteLayerPrefix) + std::to_string(number);
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `value` at `out` (kCoordinateRoom bytes); returns the end.
char* PutCoordinate(char* out, double value) {
  if (!(std::abs(value) < kLargestFixedValue)) {
    return std::to_chars(out, out + kCoordinateRoom, value, std::chars_format::fixed).ptr;
  }
  // -0 and what rounds to 0 write no sign.
  const double scaled = value * kMillionths;
  const auto signed_count = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  if (signed_count < 0) *out++ = '-';
  std::uint64_t count = static_cast<std::uint64_t>(signed_count < 0 ? -signed_count : signed_count);
  // The digits, at least seven: one whole and six millionths.
  char digits[24];
  char* const end = digits + sizeof digits;
  char* at = end;
  while (count >= 100) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * (count % 100), 2);
    count /= 100;
  }
  if (count >= 10) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * count, 2);
  } else {
    *--at = static_cast<char>('0' + count);
  }
  while (end - at < 7) *--at = '0';
  const std::size_t whole = static_cast<std::size_t>(end - at) - 6;
  std::memcpy(out, at, whole);
  out += whole;
  std::size_t decimals = 6;
  while (decimals > 0 && end[static_cast<std::ptrdiff_t>(decimals) - 7] == '0') --decimals;
  if (decimals > 0) {
    *out++ = '.';
    std::memcpy(out, end - 6, decimals);
    out += decimals;
  }
  return out;
}

// A value line: the coordinate and CR LF.
char* PutCoordinateLine(char* out, double value) {
  out = PutCoordinate(out, value);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

// The bytes of the drawing, collected and handed to the file in chunks.
// Put and the fixed lines need Room first.
class Out {
 public:
  explicit Out(OutputFile& file)
      : file_(file), buffer_(std::make_unique<char[]>(kOutChunk + kEntityRoom)) {}

  // Room for kEntityRoom bytes more.
  void Room() {
    if (used_ >= kOutChunk) Flush();
  }
  void Put(std::string_view bytes) {
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void PutNumberLine(double value) {
    used_ = static_cast<std::size_t>(PutCoordinateLine(buffer_.get() + used_, value) - buffer_.get());
  }
  // Any length.
  void Add(std::string_view bytes) {
    if (bytes.size() > kEntityRoom) {
      Flush();
      file_.Write(bytes);
      return;
    }
    Room();
    Put(bytes);
  }
  void Line(std::string_view text) {
    Add(text);
    Add("\r\n");
  }
  void Group(std::string_view code, std::string_view value) {
    Line(code);
    Line(value);
  }
  void Group(std::string_view code, int value) { Group(code, std::to_string(value)); }
  void Number(std::string_view code, double value) {
    Line(code);
    Room();
    PutNumberLine(value);
  }
  // A value line of text from the data: a CR or LF in it becomes a blank,
  // so no name can end its line early and add groups of its own.
  void TextLine(std::string_view text) {
    for (std::size_t end; (end = text.find_first_of("\r\n")) != std::string_view::npos;) {
      Add(text.substr(0, end));
      Add(" ");
      text.remove_prefix(end + 1);
    }
    Line(text);
  }
  void Flush() {
    file_.Write(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }

 private:
  OutputFile& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

struct Point {
  double x = 0;
  double y = 0;
};

// The sizes and places that follow from the extents and the plot scale.
struct Sizes {
  Sizes(const ProjectedBox& box, double plot_scale, double unit_metres)
      : symbols(SymbolSizesFor(box, plot_scale, unit_metres)),
        title{box.x_low + (box.x_high - box.x_low) * kRouteTitlePlace, box.y_low} {}
  SymbolSizes symbols;
  Point title;
};

// The lines that open an entity up to its X value: "0", the entity, "8",
// the layer, "10".
std::string HeadLines(std::string_view entity, std::string_view layer) {
  return std::string(EntityHead(entity, layer).View());
}

// The heads of the entities on one layer.
struct LayerHeads {
  explicit LayerHeads(std::string_view layer)
      : point(HeadLines("POINT", layer)),
        circle(HeadLines("CIRCLE", layer)),
        text(HeadLines("TEXT", layer)),
        line(HeadLines("LINE", layer)),
        vertex(HeadLines("VERTEX", layer)) {}
  std::string point, circle, text, line, vertex;
};

// The value of a coordinate line: "2680721.63\r\n" -> 2680721.63.
double ValueOf(std::string_view line) {
  double value = 0;
  std::from_chars(line.data(), line.data() + line.size(), value);
  return value;
}

// A record read back from the scratch file.
class StoredReader {
 public:
  explicit StoredReader(ScratchStore& store) : store_(store) { store_.Rewind(); }
  bool Next() {
    if (store_.Read(&head, sizeof head) != sizeof head) return false;
    lines.resize(head.x_length + head.y_length + head.text_length);
    if (store_.Read(lines.data(), lines.size()) != lines.size()) Raise(kInputPastEndOfFile);
    return true;
  }
  RecordKind Kind() const { return static_cast<RecordKind>(head.kind); }
  // The position as its lines hold it, to a millionth.
  Point At() const { return {ValueOf(XLine()), ValueOf(YLine())}; }
  std::string_view XLine() const { return std::string_view(lines).substr(0, head.x_length); }
  std::string_view YLine() const {
    return std::string_view(lines).substr(head.x_length, head.y_length);
  }
  std::string_view Text() const {
    return std::string_view(lines).substr(head.x_length + head.y_length);
  }

  StoredHead head{};

 private:
  ScratchStore& store_;
  std::string lines;
};

// The value lines of a position kept for a later entity.
class KeptPosition {
 public:
  void Keep(const StoredReader& stored) {
    x_length_ = stored.XLine().size();
    y_length_ = stored.YLine().size();
    std::memcpy(x_, stored.XLine().data(), x_length_);
    std::memcpy(y_, stored.YLine().data(), y_length_);
  }
  std::string_view X() const { return {x_, x_length_}; }
  std::string_view Y() const { return {y_, y_length_}; }

 private:
  char x_[kCoordinateRoom + 2];
  char y_[kCoordinateRoom + 2];
  std::size_t x_length_ = 0;
  std::size_t y_length_ = 0;
};

// The position of the record just read: X value line, "20", Y value line.
void PutStoredPosition(Out& out, const StoredReader& stored) {
  out.Put(stored.XLine());
  out.Put("20\r\n");
  out.Put(stored.YLine());
}

}  // namespace

std::string CoordinateText(double value) {
  char digits[kCoordinateRoom];
  return std::string(digits, PutCoordinate(digits, value));
}

GeoreferencedDrawing::GeoreferencedDrawing(const CrsTransform& crs, const DrawingStyle& style,
                                           const std::string& scratch_folder, int threads)
    : crs_(crs),
      style_(style),
      store_(scratch_folder),
      polylines_(scratch_folder),
      route_seen_(1 << 16, false),
      threads_(threads) {}

void GeoreferencedDrawing::Batch::Clear() {
  pending.clear();
  pending_of.clear();
  texts.clear();
  x.clear();
  y.clear();
  transformed = 0;
  number_failure = 0;
  lines.clear();
  ends.clear();
  entities.points.clear();
  entities.vertices.clear();
  entities.point_ends.clear();
  entities.vertex_ends.clear();
  box = {};
  outside = 0;
}

void GeoreferencedDrawing::Read(PointFileReader& points, std::string& failed_record) {
  std::vector<Batch> batches(OrderedWorkers::kSlots);
  // Each batch on one thread, with a copy of the transform of its own while
  // it works; never more batches at once than copies.
  std::mutex copies_lock;
  std::vector<std::size_t> free_copies;
  for (std::size_t copy = 0; copy < crs_.Copies(); ++copy) free_copies.push_back(copy);
  const int workers = std::min<int>(threads_, static_cast<int>(crs_.Copies())) - 1;
  // Last: its threads end before the batches they work on.
  OrderedWorkers transform(workers, [&](std::size_t slot) {
    std::size_t copy;
    {
      const std::lock_guard<std::mutex> hold(copies_lock);
      copy = free_copies.back();
      free_copies.pop_back();
    }
    Project(batches[slot], copy);
    const std::lock_guard<std::mutex> hold(copies_lock);
    free_copies.push_back(copy);
  });
  auto store_oldest = [&] {
    Store(batches[transform.WaitOldest()], failed_record);
    transform.Release();
  };
  auto submit = [&] {
    transform.Submit();
    if (transform.Full()) store_oldest();
    batches[transform.FillSlot()].Clear();
  };
  batches[transform.FillSlot()].Clear();
  do {
    Batch& reading = batches[transform.FillSlot()];
    std::string_view latitude;
    std::string_view longitude;
    Batch::Pending pending{RecordKind::kTrackPoint, true, 0, 0, 0, 0, reading.texts.size(), 0};
    if (points.TakeTrackPoint(latitude, longitude)) {
      // Its numbers are read with the transform, off this thread.
      reading.texts.append(latitude);
      reading.texts.append(longitude);
      pending.latitude_length = static_cast<std::uint32_t>(latitude.size());
      pending.text_length = latitude.size() + longitude.size();
    } else {
      const PointRecord& record = points.ReadByRules();
      pending = {record.kind, false, 0, 0, record.latitude, record.longitude,
                 reading.texts.size(), record.text.size()};
      reading.texts.append(record.text);
      if (record.kind == RecordKind::kRouteHeader) {
        pending.route_number = static_cast<std::int16_t>(record.route_number);
      }
    }
    reading.pending.push_back(pending);
    if (HasPosition(pending.kind)) {
      reading.pending_of.push_back(static_cast<std::uint32_t>(reading.pending.size() - 1));
      reading.x.push_back(pending.longitude);
      reading.y.push_back(pending.latitude);
      if (reading.x.size() == kBatchPositions) submit();
    }
  } while (!points.AtEnd());
  submit();
  while (!transform.Empty()) store_oldest();
}

namespace {

// A batch's positions: their count outside the area of use, the
// transform, their value lines and extents.
struct ProjectedPart {
  std::size_t read = 0;  // positions whose numbers were read
  int number_failure = 0;
  std::size_t transformed = 0;
  std::string lines;
  std::vector<std::size_t> ends;  // in lines, two a position
  ProjectedBox box;
  std::int64_t outside = 0;
};

void ProjectPart(const CrsTransform& crs, std::size_t copy, double* x, double* y,
                 std::size_t count, ProjectedPart& part) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!crs.InAreaOfUse(y[i], x[i])) ++part.outside;
  }
  part.transformed = crs.TransformWithCopy(copy, x, y, count);
  char line[kCoordinateRoom + 2];
  for (std::size_t i = 0; i < part.transformed; ++i) {
    part.lines.append(line, PutCoordinateLine(line, x[i]));
    part.ends.push_back(part.lines.size());
    part.lines.append(line, PutCoordinateLine(line, y[i]));
    part.ends.push_back(part.lines.size());
    if (i == 0) part.box = {x[i], x[i], y[i], y[i]};
    part.box.x_low = std::min(part.box.x_low, x[i]);
    part.box.x_high = std::max(part.box.x_high, x[i]);
    part.box.y_low = std::min(part.box.y_low, y[i]);
    part.box.y_high = std::max(part.box.y_high, y[i]);
  }
}

}  // namespace

std::size_t GeoreferencedDrawing::ReadNumbers(Batch& batch, std::size_t from, std::size_t count,
                                              int& failure) {
  for (std::size_t i = from; i < from + count; ++i) {
    Batch::Pending& pending = batch.pending[batch.pending_of[i]];
    if (!pending.from_texts) continue;
    const std::string_view texts(batch.texts.data() + pending.text_at, pending.text_length);
    try {
      pending.latitude = ReadNumber(texts.substr(0, pending.latitude_length));
      pending.longitude = ReadNumber(texts.substr(pending.latitude_length));
    } catch (...) {
      failure = CaughtFailureCode();
      return i - from;
    }
    batch.x[i] = pending.longitude;
    batch.y[i] = pending.latitude;
  }
  return count;
}

// With the transform's copy `copy`; stops at the first position that
// could not be transformed.
void GeoreferencedDrawing::Project(Batch& batch, std::size_t copy) const {
  const std::size_t count = batch.x.size();
  ProjectedPart result;
  result.read = ReadNumbers(batch, 0, count, result.number_failure);
  ProjectPart(crs_, copy, batch.x.data(), batch.y.data(), result.read, result);
  // The track points' entities, ready to be copied.
  const bool points = style_.track_symbol == TrackSymbol::kPoint;
  const bool vertices = style_.connect_lines;
  Batch::Entities& entities = batch.entities;
  const std::string_view lines(result.lines);
  for (std::size_t i = 0; i < result.transformed; ++i) {
    if (batch.pending[batch.pending_of[i]].kind == RecordKind::kTrackPoint) {
      const std::size_t begin = i == 0 ? 0 : result.ends[2 * i - 1];
      const std::size_t x_end = result.ends[2 * i];
      const std::string_view x = lines.substr(begin, x_end - begin);
      const std::string_view y = lines.substr(x_end, result.ends[2 * i + 1] - x_end);
      if (points) entities.points.append(kTrackPointHead).append(x).append("20\r\n").append(y);
      if (vertices) {
        entities.vertices.append(kTrackVertexHead).append(x).append("20\r\n").append(y);
      }
    }
    entities.point_ends.push_back(static_cast<std::uint32_t>(entities.points.size()));
    entities.vertex_ends.push_back(static_cast<std::uint32_t>(entities.vertices.size()));
  }
  batch.outside = result.outside;
  batch.box = result.box;
  batch.transformed = result.transformed;
  batch.number_failure = result.transformed == result.read ? result.number_failure : 0;
  std::swap(batch.lines, result.lines);
  std::swap(batch.ends, result.ends);
}

void GeoreferencedDrawing::Store(Batch& batch, std::string& failed_record) {
  PollInterrupt();
  const std::size_t done = batch.transformed;
  std::size_t position = 0;
  for (std::size_t record = 0; record < batch.pending.size(); ++record) {
    const Batch::Pending& pending = batch.pending[record];
    const std::string_view text =
        pending.from_texts
            ? std::string_view()
            : std::string_view(batch.texts.data() + pending.text_at, pending.text_length);
    StoredHead head{static_cast<std::uint8_t>(pending.kind), pending.route_number, 0, 0,
                    static_cast<std::uint32_t>(text.size())};
    std::string_view lines;
    if (HasPosition(pending.kind)) {
      if (position == done) {
        if (batch.number_failure != 0) Raise(batch.number_failure);
        char number[kMaxNumberTextLength];
        failed_record = std::string(TagOf(pending.kind)) + ",";
        failed_record.append(number, FormatNumberText(number, pending.latitude));
        failed_record += " ,";
        failed_record.append(number, FormatNumberText(number, pending.longitude));
        failed_record += " ";
        if (pending.kind != RecordKind::kTrackPoint) failed_record += "," + std::string(text);
        Raise(kIllegalFunctionCall);
      }
      if (pending.kind == RecordKind::kTrackPoint) {
        // The track points that follow, transformed in the same part.
        std::size_t last = position;
        while (record + 1 < batch.pending.size() &&
               batch.pending[record + 1].kind == RecordKind::kTrackPoint && last + 1 < done) {
          ++record;
          ++last;
        }
        StoreTrackPoints(batch, position, last);
        position = last + 1;
        continue;
      }
      const std::size_t begin = position == 0 ? 0 : batch.ends[2 * position - 1];
      const std::size_t x_end = batch.ends[2 * position];
      const std::size_t y_end = batch.ends[2 * position + 1];
      ++position;
      head.x_length = static_cast<std::uint16_t>(x_end - begin);
      head.y_length = static_cast<std::uint16_t>(y_end - x_end);
      lines = std::string_view(batch.lines).substr(begin, y_end - begin);
      if (pending.kind == RecordKind::kWaypoint) any_waypoint_ = true;
      if (pending.kind == RecordKind::kRouteWaypoint && style_.connect_lines) {
        if (vertices_ >= 2) polylines_.Append(kSeqend.data(), kSeqend.size());
        vertices_ = 0;
        previous_x_.assign(lines.substr(0, head.x_length));
        previous_y_.assign(lines.substr(head.x_length));
      }
    } else if (pending.kind == RecordKind::kRouteHeader) {
      const auto slot = static_cast<std::uint16_t>(pending.route_number);
      if (!route_seen_[slot]) route_numbers_.push_back(pending.route_number);
      route_seen_[slot] = true;
    }
    store_.Append(&head, sizeof head);
    store_.Append(lines.data(), lines.size());
    store_.Append(text.data(), text.size());
  }
  if (done > 0) {
    if (!any_position_) box_ = batch.box;
    any_position_ = true;
    box_.x_low = std::min(box_.x_low, batch.box.x_low);
    box_.x_high = std::max(box_.x_high, batch.box.x_high);
    box_.y_low = std::min(box_.y_low, batch.box.y_low);
    box_.y_high = std::max(box_.y_high, batch.box.y_high);
  }
  outside_ += batch.outside;
  batch.Clear();
}

void GeoreferencedDrawing::StoreTrackPoints(const Batch& batch, std::size_t first,
                                            std::size_t last) {
  any_track_point_ = true;
  const Batch::Entities& entities = batch.entities;
  const std::size_t base = 0;
  // The bytes of positions `from` to `to`.
  auto slice = [&](const std::string& bytes, const std::vector<std::uint32_t>& ends,
                   std::size_t from, std::size_t to) {
    const std::size_t begin = from == base ? 0 : ends[from - base - 1];
    return std::string_view(bytes).substr(begin, ends[to - base] - begin);
  };
  auto x_line = [&](std::size_t position) {
    const std::size_t begin = position == 0 ? 0 : batch.ends[2 * position - 1];
    return std::string_view(batch.lines).substr(begin, batch.ends[2 * position] - begin);
  };
  auto y_line = [&](std::size_t position) {
    return std::string_view(batch.lines)
        .substr(batch.ends[2 * position], batch.ends[2 * position + 1] - batch.ends[2 * position]);
  };
  auto append = [](ScratchStore& store, std::string_view bytes) {
    store.Append(bytes.data(), bytes.size());
  };
  if (style_.track_symbol == TrackSymbol::kPoint) {
    const std::string_view points = slice(entities.points, entities.point_ends, first, last);
    StoredHead head{kStoredBytes, 0, 0, 0, static_cast<std::uint32_t>(points.size())};
    store_.Append(&head, sizeof head);
    append(store_, points);
    if (style_.connect_lines) {
      const std::string_view x = x_line(last);
      const std::string_view y = y_line(last);
      StoredHead kept{kStoredPosition, 0, static_cast<std::uint16_t>(x.size()),
                      static_cast<std::uint16_t>(y.size()), 0};
      store_.Append(&kept, sizeof kept);
      append(store_, x);
      append(store_, y);
    }
  } else {
    // The other marks are sized from the extents: drawn when written.
    for (std::size_t position = first; position <= last; ++position) {
      const std::string_view x = x_line(position);
      const std::string_view y = y_line(position);
      StoredHead head{static_cast<std::uint8_t>(RecordKind::kTrackPoint), 0,
                      static_cast<std::uint16_t>(x.size()), static_cast<std::uint16_t>(y.size()),
                      0};
      store_.Append(&head, sizeof head);
      append(store_, x);
      append(store_, y);
    }
  }
  if (!style_.connect_lines) return;
  std::size_t from = first;
  if (first_track_point_) {
    // Joined to nothing; the run it opens waits for its second point.
    first_track_point_ = false;
    vertices_ = 1;
    ++from;
  }
  if (from <= last) {
    if (vertices_ == 0) vertices_ = 1;
    if (vertices_ == 1) {
      const std::string_view x = from == first ? std::string_view(previous_x_) : x_line(first);
      const std::string_view y = from == first ? std::string_view(previous_y_) : y_line(first);
      append(polylines_, kPolylineHead);
      append(polylines_, kTrackVertexHead);
      append(polylines_, x);
      append(polylines_, "20\r\n");
      append(polylines_, y);
    }
    append(polylines_, slice(entities.vertices, entities.vertex_ends, from, last));
    vertices_ += static_cast<std::int64_t>(last - from + 1);
  }
  previous_x_.assign(x_line(last));
  previous_y_.assign(y_line(last));
}

void GeoreferencedDrawing::Write(OutputFile& drawing) {
  Out out(drawing);
  const DrawingUnit& unit = crs_.Unit();
  out.Add("0\r\nSECTION\r\n999\r\n");
  out.Line(kDrawingComment);
  out.Add("2\r\nHEADER\r\n9\r\n$TEXTSTYLE\r\n7\r\nSTANDARD\r\n9\r\n$EXTMIN\r\n");
  out.Number("10", box_.x_low);
  out.Number("20", box_.y_low);
  out.Line("9");
  out.Line("$EXTMAX");
  out.Number("10", box_.x_high);
  out.Number("20", box_.y_high);
  out.Group("9", "$INSUNITS");
  out.Group("70", unit.insunits);
  out.Group("9", "$MEASUREMENT");
  out.Group("70", unit.measurement);
  if (const std::optional<Paper> paper = PaperLimits(unit, box_)) {
    out.Line("9");
    out.Line("$PLIMMIN");
    out.Number("10", 0);
    out.Number("20", 0);
    out.Line("9");
    out.Line("$PLIMMAX");
    out.Number("10", paper->width);
    out.Number("20", paper->height);
  }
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
  }
  out.Add("0\r\nENDTAB\r\n");
  out.Add("0\r\nTABLE\r\n2\r\nSTYLE\r\n70\r\n1\r\n0\r\nSTYLE\r\n2\r\nSTANDARD\r\n70\r\n0\r\n40\r\n"
          "0.0\r\n41\r\n1.0\r\n50\r\n0.0\r\n71\r\n0\r\n42\r\n0.2\r\n3\r\ntxt\r\n4\r\n\r\n"
          "0\r\nENDTAB\r\n0\r\nENDSEC\r\n");
  out.Add("0\r\nSECTION\r\n2\r\nENTITIES\r\n");
  out.Flush();
  if (style_.connect_lines) {
    polylines_.Rewind();
    for (std::string_view bytes; !(bytes = polylines_.ReadSome()).empty();) drawing.Write(bytes);
    if (vertices_ >= 2) drawing.Write(kSeqend);
  }
  WriteEntities(drawing);
  drawing.Write("0\r\nENDSEC\r\n0\r\nEOF\r\n");
}

SymbolSizes SymbolSizesFor(const ProjectedBox& box, double plot_scale, double unit_metres) {
  SymbolSizes sizes;
  if (plot_scale > 0) {
    assert(unit_metres > 0);
    // Millimetres on paper -> the CRS's unit on the ground.
    const double per_mm = plot_scale / kMillimetresPerMetre / unit_metres;
    sizes.waypoint_radius = kPlotWaypointRadiusMm * per_mm;
    sizes.mark_size = kPlotMarkSizeMm * per_mm;
    sizes.label_height = kPlotLabelHeightMm * per_mm;
  } else {
    const double x_span = box.x_high - box.x_low;
    const double y_span = box.y_high - box.y_low;
    // Equal spans take the east-west one, as the plane drawing does.
    const double reference = y_span > x_span ? y_span : x_span;
    sizes.waypoint_radius = reference * kWaypointRadiusShare;
    sizes.mark_size = reference * kMarkSizeShare;
    sizes.label_height = reference * kLabelHeightShare;
  }
  sizes.title_height = sizes.label_height * kRouteTitleHeightFactor;
  return sizes;
}

std::optional<Paper> PaperLimits(const DrawingUnit& unit, const ProjectedBox& box) {
  double unit_mm = 0;
  if (unit.insunits == kInsunitsMetre) unit_mm = kMetreMm;
  if (unit.insunits == kInsunitsFoot) unit_mm = kFootMm;
  if (unit_mm == 0) return std::nullopt;
  const bool lying = box.x_high - box.x_low > box.y_high - box.y_low;
  const double short_side = kPaperShortSideMm / unit_mm;
  const double long_side = kPaperLongSideMm / unit_mm;
  const Paper paper = lying ? Paper{long_side, short_side} : Paper{short_side, long_side};
  assert(paper.width > 0 && paper.height > 0);
  return paper;
}

// Every record's entities in order, as the plane drawing has them, less the
// track lines (the polylines). Route lines join each route waypoint but the
// file's first to the point before it, which with lines on may be a track
// point.
void GeoreferencedDrawing::WriteEntities(OutputFile& drawing) {
  Out out(drawing);
  const Sizes sizes(box_, style_.plot_scale, crs_.Unit().metres);
  char line[kCoordinateRoom + 2];
  const std::string mark_size(line, PutCoordinateLine(line, sizes.symbols.mark_size));
  const std::string label_height(line, PutCoordinateLine(line, sizes.symbols.label_height));
  const std::string waypoint_radius(line, PutCoordinateLine(line, sizes.symbols.waypoint_radius));
  const LayerHeads track(kTrackLayer);
  const LayerHeads waypoint(kWaypointLayer);
  LayerHeads route("");
  StoredReader stored(store_);
  KeptPosition previous;
  bool first_route_waypoint = true;
  auto sized = [&](const std::string& head, const std::string& size) {
    out.Put(head);
    PutStoredPosition(out, stored);
    out.Put("40\r\n");
    out.Put(size);
  };
  auto label = [&](const std::string& head) {
    sized(head, label_height);
    out.Put("1\r\n");
    out.TextLine(stored.Text());
    out.Add("7\r\nSTANDARD\r\n");
  };
  while (stored.Next()) {
    if (stored.head.kind == kStoredBytes) {
      out.Add(stored.Text());
      continue;
    }
    if (stored.head.kind == kStoredPosition) {
      previous.Keep(stored);
      continue;
    }
    out.Room();
    switch (stored.Kind()) {
      case RecordKind::kTrackPoint:
        switch (style_.track_symbol) {
          case TrackSymbol::kPoint:
            out.Put(track.point);
            PutStoredPosition(out, stored);
            break;
          case TrackSymbol::kCircle: sized(track.circle, mark_size); break;
          case TrackSymbol::kCross: {
            const Point p = stored.At();
            const double reach = sizes.symbols.mark_size * kCrossReach;
            out.Put(track.line);
            out.PutNumberLine(p.x - reach);
            out.Put("20\r\n");
            out.Put(stored.YLine());
            out.Put("11\r\n");
            out.PutNumberLine(p.x + reach);
            out.Put("21\r\n");
            out.Put(stored.YLine());
            out.Put(track.line);
            out.Put(stored.XLine());
            out.Put("20\r\n");
            out.PutNumberLine(p.y - reach);
            out.Put("11\r\n");
            out.Put(stored.XLine());
            out.Put("21\r\n");
            out.PutNumberLine(p.y + reach);
            break;
          }
        }
        if (style_.connect_lines) {
          previous.Keep(stored);
        }
        break;
      case RecordKind::kWaypoint:
        out.Put(waypoint.point);
        PutStoredPosition(out, stored);
        label(waypoint.text);
        out.Room();
        sized(waypoint.circle, waypoint_radius);
        break;
      case RecordKind::kRouteHeader:
        route = LayerHeads(RouteLayer(stored.head.route_number));
        out.Put(route.text);
        out.PutNumberLine(sizes.title.x);
        out.Put("20\r\n");
        out.PutNumberLine(sizes.title.y);
        out.Put("40\r\n");
        out.PutNumberLine(sizes.symbols.title_height);
        out.Put("1\r\n");
        out.Add(kRouteTitlePrefix);
        out.TextLine(stored.Text());
        out.Add("7\r\nSTANDARD\r\n");
        break;
      case RecordKind::kRouteWaypoint:
        sized(route.circle, mark_size);
        label(route.text);
        out.Room();
        if (!first_route_waypoint) {
          out.Put(route.line);
          PutStoredPosition(out, stored);
          out.Put("11\r\n");
          out.Put(previous.X());
          out.Put("21\r\n");
          out.Put(previous.Y());
        }
        first_route_waypoint = false;
        previous.Keep(stored);
        break;
      case RecordKind::kUnknown: break;
    }
  }
  out.Flush();
}

}  // namespace wegplot
