#include "drawing/dxf_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include <string>
#include <vector>

#include "drawing/dxf_lines.h"
#include "platform/failure.h"
#include "platform/interrupts.h"
#include "platform/workers.h"
#include "textio/number_text.h"
#include "textio/read_number.h"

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

// A point with its two value lines.
struct PointLines {
  PlanePoint point;
  FreeLine x;
  FreeLine y;
};

// Collects the lines of a record and hands them to the file in one write,
// the same bytes in the same order. Commit() must come before anything
// that can fail other than the file itself (a projection, an overflow, the
// next read), so a failure leaves the file exactly as line-by-line writing
// would.
//
// Add checks for room at every call. The entities of the points, which are
// most of a drawing, are put together from Pieces and short fixed lines
// instead: Reserve makes room for a whole entity once and gives a Cursor,
// whose Put and PutFixed then copy without a check, and Close takes the
// cursor's end back.
class Lines {
 public:
  static constexpr std::size_t kCapacity = 480;
  static_assert(kCapacity < OutputFile::kBufferSize, "a record goes into the file's room");

  explicit Lines(OutputFile& out) : out_(out) { Begin(); }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  void Add(std::string_view bytes) {
    if (bytes.size() > kCapacity - used_) {
      AddBeyond(bytes);
      return;
    }
    std::memcpy(base_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // One line: the text and CR LF.  AddLine("0") -> "0\r\n"
  void AddLine(std::string_view text) {
    Add(text);
    Add("\r\n");
  }
  void Commit() {
    const std::size_t used = used_;
    used_ = 0;
    if (base_ == buffer_) {
      out_.Write(std::string_view(buffer_, used));
    } else {
      out_.Wrote(used);
    }
    Begin();
  }

  // Where an entity's bytes go, a pointer of its own: a local one stays in
  // a register, where the count of the lines, which bytes stored through a
  // char pointer might overwrite as far as the compiler knows, would be
  // loaded and stored again around every copy. Unchecked: each put needs
  // room reserved, Piece::kCapacity bytes for a Piece.
  class Cursor {
   public:
    explicit Cursor(char* at) : at_(at) {}
    void Put(const Piece& piece) {
      const std::size_t size = piece.Size();
      std::memcpy(at_, piece.Data(), Piece::kCapacity);
      at_ += size;
    }
    template <std::size_t N>
    void PutFixed(const char (&text)[N]) {
      std::memcpy(at_, text, N - 1);
      at_ += N - 1;
    }
    char* End() const { return at_; }

   private:
    char* at_;
  };

  // Room for `bytes` more (at most kCapacity): what is collected goes to
  // the file first when they would not fit behind it.
  Cursor Reserve(std::size_t bytes) {
    if (bytes > kCapacity - used_) Commit();
    return Cursor(base_ + used_);
  }
  // What a cursor from Reserve put joins what is collected.
  void Close(const Cursor& cursor) { used_ = static_cast<std::size_t>(cursor.End() - base_); }

 private:
  // The record is put together straight in the file's buffer where it can
  // be (OutputFile::Room), else here and then written.
  void Begin() {
    char* const room = out_.Room();
    base_ = room != nullptr ? room : buffer_;
  }

  // Bytes that do not fit behind what is collected: that goes first, then
  // the bytes are collected, or written at once when they are longer than
  // the whole buffer (a long name).
  [[gnu::noinline]] void AddBeyond(std::string_view bytes) {
    Commit();
    if (bytes.size() > kCapacity) {
      out_.Write(bytes);
      Begin();
      return;
    }
    std::memcpy(base_, bytes.data(), bytes.size());
    used_ = bytes.size();
  }

  // Holds the fixed lines and values of any one entity.
  OutputFile& out_;
  std::size_t used_ = 0;
  char* base_ = buffer_;
  char buffer_[kCapacity];
};

// What Reserve needs for an entity of `pieces` Pieces and `fixed` lines of
// four bytes ("20\r\n").
constexpr std::size_t EntityRoom(std::size_t pieces, std::size_t fixed) {
  return pieces * Piece::kCapacity + fixed * 4;
}
// The largest entity put together from Pieces: a LINE.
static_assert(EntityRoom(5, 3) <= Lines::kCapacity);

// The heads of the entities on one layer.
struct LayerHeads {
  explicit LayerHeads(std::string_view layer)
      : point("POINT", layer), circle("CIRCLE", layer), text("TEXT", layer), line("LINE", layer) {}
  EntityHead point;
  EntityHead circle;
  EntityHead text;
  EntityHead line;
};

// Counts over the whole point file; 64-bit, so they never come back to 1.
// With them the lines that every drawing repeats, made once.
struct PassState {
  explicit PassState(const Projection& projection)
      : mark_size(projection.mark_size),
        waypoint_radius(projection.waypoint_radius),
        label_height(projection.label_height) {}
  std::int64_t track_points_read = 0;
  std::int64_t route_waypoints_read = 0;
  PointLines previous;  // shared by track points and route waypoints
  LayerHeads track{"TRACK"};
  LayerHeads waypoint{"WAYPOINT"};
  LayerHeads route{""};
  NumberLine mark_size;
  NumberLine waypoint_radius;
  NumberLine label_height;
};

// A position in the plane with its value lines.
PointLines ProjectLines(const Projection& projection, double latitude, double longitude) {
  const PlanePoint point = ProjectPoint(projection, latitude, longitude);
  return {point, FreeLine(point.x), FreeLine(point.y)};
}

// A value line of text read from WEG.DAT: each CR and LF in it becomes a
// blank, so that no name or title can end its line early and add groups
// of its own.  "A\r\n0" -> "A  0\r\n"
void AddTextLine(Lines& out, std::string_view text) {
  for (std::size_t end; (end = text.find_first_of("\r\n")) != std::string_view::npos;) {
    out.Add(text.substr(0, end));
    out.Add(" ");
    text.remove_prefix(end + 1);
  }
  out.AddLine(text);
}

// F form: the free-format number form, one trailing blank.  0.5f -> " .5 \r\n"
void AddFree(Lines& out, float value) { out.Add(FreeLine(value).View()); }

// N form: the number-to-text form, no trailing blank.  0.5f -> " .5\r\n"
void AddNumberString(Lines& out, float value) { out.Add(NumberLine(value).View()); }

void AddHeader(Lines& out, const HeaderLimits& limits) {
  out.Add("0\r\nSECTION\r\n999\r\n");
  out.AddLine(kDrawingComment);
  out.Add("2\r\nHEADER\r\n9\r\n$TEXTSTYLE\r\n7\r\nSTANDARD\r\n9\r\n$EXTMIN\r\n10\r\n");
  AddFree(out, limits.lower_x);
  out.Add("20\r\n");
  AddFree(out, limits.lower_y);
  out.Add("9\r\n$EXTMAX\r\n10\r\n");
  AddFree(out, limits.upper_x);
  out.Add("20\r\n");
  AddFree(out, limits.upper_y);
  out.Add("0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n");
}

// The X value line (its 10 ends the head) and the Y group; needs room for
// two Pieces and one fixed line.
void PutPosition(Lines::Cursor& at, const PointLines& point) {
  at.Put(point.x);
  at.PutFixed("20\r\n");
  at.Put(point.y);
}

void AddPoint(Lines& out, const LayerHeads& heads, const PointLines& point) {
  Lines::Cursor at = out.Reserve(EntityRoom(3, 1));
  at.Put(heads.point);
  PutPosition(at, point);
  out.Close(at);
}

// An entity with a position and a size (group 40): a CIRCLE and its radius,
// or the start of a TEXT and its height; room for `more` fixed lines after.
void AddSized(Lines& out, const EntityHead& head, const PointLines& point,
              const NumberLine& size, std::size_t more) {
  Lines::Cursor at = out.Reserve(EntityRoom(4, 2 + more));
  at.Put(head);
  PutPosition(at, point);
  at.PutFixed("40\r\n");
  at.Put(size);
  out.Close(at);
}

void AddCircle(Lines& out, const LayerHeads& heads, const PointLines& centre,
               const NumberLine& radius) {
  AddSized(out, heads.circle, centre, radius, 0);
}

// A label starting at the point given.
void AddLabel(Lines& out, const LayerHeads& heads, const PointLines& start,
              const NumberLine& height, std::string_view text) {
  AddSized(out, heads.text, start, height, 1);
  out.Add("1\r\n");
  AddTextLine(out, text);
  out.Add("7\r\nSTANDARD\r\n");
}

void AddLineEntity(Lines& out, const LayerHeads& heads, const PointLines& from,
                   const PointLines& to) {
  Lines::Cursor at = out.Reserve(EntityRoom(5, 3));
  at.Put(heads.line);
  PutPosition(at, from);
  at.PutFixed("11\r\n");
  at.Put(to.x);
  at.PutFixed("21\r\n");
  at.Put(to.y);
  out.Close(at);
}

// Two strokes through the point, 2 x MarkSize each way: horizontal first.
// Each stroke is committed before the next one's ends are computed, as
// computing them can fail.
void AddCross(Lines& out, const PassState& state, const PointLines& point, float mark_size) {
  const Extended x = point.point.x;
  const Extended y = point.point.y;
  const Extended size = mark_size;
  const PlanePoint left{StoreSingle(x - size * kCrossReach), point.point.y};
  const PlanePoint right{StoreSingle(size * kCrossReach + x), point.point.y};
  AddLineEntity(out, state.track, {left, FreeLine(left.x), point.y},
                {right, FreeLine(right.x), point.y});
  out.Commit();
  const PlanePoint bottom{point.point.x, StoreSingle(y - size * kCrossReach)};
  const PlanePoint top{point.point.x, StoreSingle(size * kCrossReach + y)};
  AddLineEntity(out, state.track, {bottom, point.x, FreeLine(bottom.y)},
                {top, point.x, FreeLine(top.y)});
}

// The first point of its kind in the file only remembers itself; every later
// one is joined back to the shared previous point.
void ConnectToPrevious(Lines& out, PassState& state, const LayerHeads& heads,
                       std::int64_t points_read, const PointLines& point) {
  if (points_read != 1) AddLineEntity(out, heads, point, state.previous);
  state.previous = point;
}

void WriteTrackPoint(Lines& out, PassState& state, const Projection& projection,
                     const DrawingStyle& style, const PointLines& point) {
  ++state.track_points_read;
  switch (style.track_symbol) {
    case TrackSymbol::kPoint: AddPoint(out, state.track, point); break;
    case TrackSymbol::kCircle: AddCircle(out, state.track, point, state.mark_size); break;
    case TrackSymbol::kCross: AddCross(out, state, point, projection.mark_size); break;
  }
  if (style.connect_lines) {
    ConnectToPrevious(out, state, state.track, state.track_points_read, point);
  }
}

void WriteWaypoint(Lines& out, PassState& state, const PointLines& point, std::string_view name) {
  AddPoint(out, state.waypoint, point);
  AddLabel(out, state.waypoint, point, state.label_height, name);
  AddCircle(out, state.waypoint, point, state.waypoint_radius);
}

// "ROUTE-" and the route number without its sign blank: 3 -> ROUTE-3,
// -2 -> ROUTE--2.
void SetRouteLayer(PassState& state, std::int16_t route_number) {
  char number[kMaxNumberTextLength];
  const std::size_t length = FormatNumberText(number, std::int64_t{route_number});
  std::size_t first = 0;
  while (first < length && number[first] == ' ') ++first;
  char layer[kMaxLayerLength];
  static_assert(kRouteLayerPrefix.size() + 6 <= kMaxLayerLength, "\"ROUTE-\" and -32768");
  std::memcpy(layer, kRouteLayerPrefix.data(), kRouteLayerPrefix.size());
  std::memcpy(layer + kRouteLayerPrefix.size(), number + first, length - first);
  state.route = LayerHeads(std::string_view(layer, kRouteLayerPrefix.size() + length - first));
}

// The title TEXT of a route, 0.4 of the way along the bottom of the plot box;
// both coordinates in the N form. Its values are computed after its first
// lines are handed over, as computing them can fail.
void WriteRouteTitle(Lines& out, const PassState& state, const Projection& projection,
                     std::string_view title) {
  const Extended x_low = projection.x_low;
  const Extended x_high = projection.x_high;
  out.Add(state.route.text.View());
  out.Commit();
  AddNumberString(out, StoreSingle(x_low + (x_high - x_low) * kRouteTitlePlace));
  out.Add("20\r\n");
  AddNumberString(out, projection.y_low);
  out.Add("40\r\n");
  out.Commit();
  AddNumberString(
      out, StoreSingle(Extended{projection.label_height} * kRouteTitleHeightFactor));
  out.Add("1\r\n");
  out.Add(kRouteTitlePrefix);
  AddTextLine(out, title);
  out.Add("7\r\nSTANDARD\r\n");
}

void WriteRouteWaypoint(Lines& out, PassState& state, const PointLines& point,
                        std::string_view name) {
  ++state.route_waypoints_read;
  AddCircle(out, state.route, point, state.mark_size);
  AddLabel(out, state.route, point, state.label_height, name);
  ConnectToPrevious(out, state, state.route, state.route_waypoints_read, point);
}

// A job goes to the workers once it holds this many records or this many
// bytes of their texts, whichever comes first.
constexpr std::size_t kJobRecords = 1024;
constexpr std::size_t kJobTextBytes = 64 * 1024;

// One record of the point file as the caller read it, and its position in
// the plane as a worker worked it out.
struct DrawRecord {
  RecordKind kind;
  // A track point taken whole (PointFileReader::TakeTrackPoint) keeps its
  // two number texts in the job, for the worker to read; any other record
  // its values, read by the field rules.
  bool from_texts = false;
  double latitude = 0;
  double longitude = 0;
  std::uint32_t latitude_at = 0, latitude_length = 0;
  std::uint32_t longitude_at = 0, longitude_length = 0;
  // The name or title, in the job's texts.
  std::uint32_t text_at = 0, text_length = 0;
  float route_number = 0;
  // The worker's: the failure code or 0, else the point.
  int failure = 0;
  PointLines point;
};

struct DrawJob {
  std::vector<DrawRecord> records;
  std::string texts;

  std::string_view Text(std::uint32_t at, std::uint32_t length) const {
    return std::string_view(texts).substr(at, length);
  }
  // Appends text; gives where it stands.
  std::uint32_t Keep(std::string_view text) {
    const auto at = static_cast<std::uint32_t>(texts.size());
    texts.append(text);
    return at;
  }
  bool Full() const { return records.size() >= kJobRecords || texts.size() >= kJobTextBytes; }
  void Clear() {
    records.clear();
    texts.clear();
  }
};

bool HasPosition(RecordKind kind) {
  return kind == RecordKind::kTrackPoint || kind == RecordKind::kWaypoint ||
         kind == RecordKind::kRouteWaypoint;
}

// The numbers read and the positions projected for every record of the
// job; a record that fails keeps its code.
void ProjectJob(DrawJob& job, const Projection& projection) {
  for (DrawRecord& record : job.records) {
    if (!HasPosition(record.kind)) continue;
    try {
      if (record.from_texts) {
        record.latitude = ReadNumber(job.Text(record.latitude_at, record.latitude_length));
        record.longitude = ReadNumber(job.Text(record.longitude_at, record.longitude_length));
      }
      record.point = ProjectLines(projection, record.latitude, record.longitude);
    } catch (...) {
      record.failure = CaughtFailureCode();
    }
  }
}

// Pass 2 in two halves on the caller's thread, as pass 1: the reading of
// the point file, which fills jobs record by record, and the drawing, which
// writes the entities of each job in file order; workers project between.
class Drawing {
 public:
  Drawing(PointFileReader& points, const Projection& projection, const DrawingStyle& style,
          Lines& out, int threads)
      : points_(points),
        projection_(projection),
        style_(style),
        out_(out),
        state_(projection),
        workers_(threads - 1, [this](std::size_t slot) { ProjectJob(jobs_[slot], projection_); }) {}

  // Every record to the end of the point file. A failure of the reading
  // comes after the records before it have been drawn.
  void Run() {
    try {
      do {
        PollInterrupt();
        ReadRecord();
      } while (!points_.AtEnd());
    } catch (...) {
      if (!draw_failed_) DrawAll();
      throw;
    }
    DrawAll();
  }

 private:
  DrawJob& Filling() { return jobs_[workers_.FillSlot()]; }

  void ReadRecord() {
    DrawJob& job = Filling();
    DrawRecord record;
    std::string_view latitude;
    std::string_view longitude;
    if (points_.TakeTrackPoint(latitude, longitude)) {
      record.kind = RecordKind::kTrackPoint;
      record.from_texts = true;
      record.latitude_at = job.Keep(latitude);
      record.latitude_length = static_cast<std::uint32_t>(latitude.size());
      record.longitude_at = job.Keep(longitude);
      record.longitude_length = static_cast<std::uint32_t>(longitude.size());
    } else {
      const PointRecord& read = points_.ReadByRules();
      record.kind = read.kind;
      record.latitude = read.latitude;
      record.longitude = read.longitude;
      record.route_number = read.route_number;
      record.text_at = job.Keep(read.text);
      record.text_length = static_cast<std::uint32_t>(read.text.size());
    }
    job.records.push_back(record);
    if (job.Full()) Submit();
  }

  void Submit() {
    workers_.Submit();
    if (workers_.Full()) DrawOldest();
    Filling().Clear();
  }

  void DrawAll() {
    if (!Filling().records.empty()) Submit();
    while (!workers_.Empty()) DrawOldest();
  }

  void DrawOldest() {
    const DrawJob& job = jobs_[workers_.WaitOldest()];
    try {
      for (const DrawRecord& record : job.records) {
        Draw(record, job.Text(record.text_at, record.text_length));
      }
    } catch (...) {
      // Nothing after a failure is drawn.
      draw_failed_ = true;
      throw;
    }
    workers_.Release();
  }

  void Draw(const DrawRecord& record, std::string_view text) {
    if (record.failure != 0) Raise(record.failure);
    switch (record.kind) {
      case RecordKind::kTrackPoint:
        WriteTrackPoint(out_, state_, projection_, style_, record.point);
        break;
      case RecordKind::kWaypoint: WriteWaypoint(out_, state_, record.point, text); break;
      case RecordKind::kRouteHeader:
        SetRouteLayer(state_, static_cast<std::int16_t>(record.route_number));
        WriteRouteTitle(out_, state_, projection_, text);
        break;
      case RecordKind::kRouteWaypoint: WriteRouteWaypoint(out_, state_, record.point, text); break;
      case RecordKind::kUnknown: break;
    }
    out_.Commit();
  }

  PointFileReader& points_;
  const Projection& projection_;
  const DrawingStyle& style_;
  Lines& out_;
  PassState state_;
  bool draw_failed_ = false;
  DrawJob jobs_[OrderedWorkers::kSlots];
  // Last: its threads end before the jobs they work on.
  OrderedWorkers workers_;
};

}  // namespace

void WriteDrawing(PointFileReader& points, const Projection& projection,
                  const DrawingStyle& style, OutputFile& drawing, int threads) {
  Lines out(drawing);
  AddHeader(out, ComputeHeaderLimits(projection));
  out.Commit();
  Drawing(points, projection, style, out, threads).Run();
  out.Add("0\r\nENDSEC\r\n0\r\nEOF\r\n");
  out.Commit();
}

}  // namespace wegplot
