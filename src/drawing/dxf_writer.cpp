#include "drawing/dxf_writer.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include <string>
#include <vector>

#include "drawing/dxf_lines.h"
#include "platform/buffered_input.h"
#include "platform/failure.h"
#include "platform/interrupt_poll.h"
#include "platform/ordered_pipeline.h"
#include "textio/number_text.h"
#include "textio/read_number.h"

namespace wegplot {
namespace {

using Extended = long double;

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

// Where an entity's bytes go, up to `limit`, the end of the room reserved
// for it. A Piece goes in whole, all Piece::kCapacity bytes of it, and only
// its Size() counts: the next put overwrites the rest.
//   Cursor c(at, at + 36); c.Put(FreeLine(0.5f)); c.PutFixed("20\r\n");
//     -> " .5 \r\n20\r\n" at `at`, End() == at + 10
class Cursor {
 public:
  Cursor(char* at, [[maybe_unused]] char* limit) : at_(at) {
#ifndef NDEBUG
    limit_ = limit;
#endif
  }
  // REQUIRES: Piece::kCapacity bytes left before the limit.
  void Put(const Piece& piece) {
    assert(limit_ - at_ >= static_cast<std::ptrdiff_t>(Piece::kCapacity));
    const std::size_t size = piece.Size();
    std::memcpy(at_, piece.Data(), Piece::kCapacity);
    at_ += size;
  }
  // REQUIRES: N - 1 bytes left before the limit.
  template <std::size_t N>
  void PutFixed(const char (&text)[N]) {
    assert(limit_ - at_ >= static_cast<std::ptrdiff_t>(N - 1));
    std::memcpy(at_, text, N - 1);
    at_ += N - 1;
  }
  char* End() const { return at_; }

 private:
  char* at_;
#ifndef NDEBUG
  char* limit_;  // for the asserts alone: a build for use keeps one pointer
#endif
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
  static_assert(kCapacity < BufferedOutput::kBufferSize, "a record goes into the file's room");

  explicit Lines(BufferedOutput& out) : out_(out) { Begin(); }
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

  // Room for `bytes` more (at most kCapacity): what is collected goes to
  // the file first when they would not fit behind it.
  // REQUIRES: bytes <= kCapacity.
  Cursor Reserve(std::size_t bytes) {
    assert(bytes <= kCapacity);
    if (bytes > kCapacity - used_) Commit();
    return Cursor(base_ + used_, base_ + used_ + bytes);
  }
  // What a cursor from Reserve put joins what is collected.
  // REQUIRES: the cursor came from the last Reserve.
  void Close(const Cursor& cursor) {
    assert(cursor.End() >= base_ + used_ && cursor.End() <= base_ + kCapacity);
    used_ = static_cast<std::size_t>(cursor.End() - base_);
  }
  // Bytes put together elsewhere, handed to the file after what is
  // collected.
  void Pass(std::string_view bytes) {
    Commit();
    out_.Write(bytes);
    Begin();
  }

 private:
  // The record is put together straight in the file's buffer where it can
  // be (BufferedOutput::Room), else here and then written.
  void Begin() {
    char* const room = out_.Room();
    base_ = room != nullptr ? room : buffer_;
  }

  // Bytes that do not fit behind what is collected: that goes first, then
  // the bytes are collected, or written at once when they are longer than
  // the whole buffer (a long name).
  void AddBeyond(std::string_view bytes) {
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
  BufferedOutput& out_;
  std::size_t used_ = 0;
  char* base_ = buffer_;
  char buffer_[kCapacity];
};

// The entities of track points put together on a worker, in the first
// `used` bytes of a job's buffer, which only grows: Reserve and Close as
// Lines has them, and Commit marks how far they are whole, for a failure to
// leave the bytes before it.
class GatheredLines {
 public:
  GatheredLines(std::string& buffer, std::size_t& used)
      : buffer_(buffer), used_(used), committed_(used) {}
  // Where the entity goes: past what is gathered, after what was committed
  // (Finish drops anything after that).
  Cursor Reserve(std::size_t bytes) {
    if (buffer_.size() - used_ < bytes) buffer_.resize(2 * buffer_.size() + bytes);
    return Cursor(buffer_.data() + used_, buffer_.data() + used_ + bytes);
  }
  void Close(const Cursor& cursor) {
    used_ = static_cast<std::size_t>(cursor.End() - buffer_.data());
  }
  void Commit() { committed_ = used_; }
  // What was committed stays gathered.
  void Finish() { used_ = committed_; }

 private:
  std::string& buffer_;
  std::size_t& used_;
  std::size_t committed_;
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
  LayerHeads track{kTrackLayer};
  NumberLine mark_size;
  LayerHeads waypoint{kWaypointLayer};
  LayerHeads route{""};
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
void PutPosition(Cursor& at, const PointLines& point) {
  at.Put(point.x);
  at.PutFixed("20\r\n");
  at.Put(point.y);
}

template <typename Out>
void AddPoint(Out& out, const LayerHeads& heads, const PointLines& point) {
  Cursor at = out.Reserve(EntityRoom(3, 1));
  at.Put(heads.point);
  PutPosition(at, point);
  out.Close(at);
}

// An entity with a position and a size (group 40): a CIRCLE and its radius,
// or the start of a TEXT and its height; room for `more` fixed lines after.
template <typename Out>
void AddSized(Out& out, const EntityHead& head, const PointLines& point,
              const NumberLine& size, std::size_t more) {
  Cursor at = out.Reserve(EntityRoom(4, 2 + more));
  at.Put(head);
  PutPosition(at, point);
  at.PutFixed("40\r\n");
  at.Put(size);
  out.Close(at);
}

template <typename Out>
void AddCircle(Out& out, const LayerHeads& heads, const PointLines& centre,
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

template <typename Out>
void AddLineEntity(Out& out, const LayerHeads& heads, const PointLines& from,
                   const PointLines& to) {
  Cursor at = out.Reserve(EntityRoom(5, 3));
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
template <typename Out>
void AddCross(Out& out, const LayerHeads& track, const PointLines& point, float mark_size) {
  const Extended x = point.point.x;
  const Extended y = point.point.y;
  const Extended size = mark_size;
  const PlanePoint left{StoreSingle(x - size * kCrossReach), point.point.y};
  const PlanePoint right{StoreSingle(size * kCrossReach + x), point.point.y};
  AddLineEntity(out, track, {left, FreeLine(left.x), point.y},
                {right, FreeLine(right.x), point.y});
  out.Commit();
  const PlanePoint bottom{point.point.x, StoreSingle(y - size * kCrossReach)};
  const PlanePoint top{point.point.x, StoreSingle(size * kCrossReach + y)};
  AddLineEntity(out, track, {bottom, point.x, FreeLine(bottom.y)},
                {top, point.x, FreeLine(top.y)});
}

// The first point of its kind in the file only remembers itself; every later
// one is joined back to the shared previous point.
void ConnectToPrevious(Lines& out, PassState& state, const LayerHeads& heads,
                       std::int64_t points_read, const PointLines& point) {
  if (points_read != 1) AddLineEntity(out, heads, point, state.previous);
  state.previous = point;
}

// What the workers draw track points with, a copy of their own: what they
// read must share no cache line with what the caller's thread writes.
struct TrackLook {
  TrackLook(const Projection& projection_in, const DrawingStyle& style_in)
      : projection(projection_in), style(style_in), mark_size(projection_in.mark_size) {}
  Projection projection;
  DrawingStyle style;
  LayerHeads track{kTrackLayer};
  NumberLine mark_size;
};

// A track point's mark by the style.
template <typename Out>
void AddTrackMark(Out& out, const TrackLook& look, const PointLines& point) {
  switch (look.style.track_symbol) {
    case TrackSymbol::kPoint: AddPoint(out, look.track, point); break;
    case TrackSymbol::kCircle: AddCircle(out, look.track, point, look.mark_size); break;
    case TrackSymbol::kCross: AddCross(out, look.track, point, look.projection.mark_size); break;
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
constexpr std::size_t kJobRecords = 512;
constexpr std::size_t kJobTextBytes = 32 * 1024;

// One record of the point file as the caller read it. A track point taken
// whole (PointFileReader::TakeTrackPoint) keeps the bytes from its latitude
// text to the end of its longitude text in the job's texts, at text_at, for
// the worker to read; any other record its values, read by the field rules,
// in the job's values, and its name or title at text_at.
//   "T, 47.5 , 8.25 \r\n" -> "47.5 , 8.25": text_length 4, longitude at 7, length 4
struct DrawInput {
  std::uint32_t text_at;
  std::uint32_t text_length;  // a track point's: of its latitude text
  // A track point's longitude text, from text_at; any other record's index
  // of its values.
  std::uint32_t longitude_at_or_values;
  std::uint32_t longitude_length;
  RecordKind kind;
  bool from_texts;
};

struct ReadValues {
  double latitude;
  double longitude;
  float route_number;
};

// What a worker made of a record: the failure code or 0; the end of its
// bytes in the job's bytes (a track point's entities, the part before its
// failure included); and its point.
struct DrawOutput {
  std::uint32_t bytes_end = 0;
  int failure = 0;
  // A track point whose line back to the point before is the caller's to
  // draw: the point before lies outside what the worker saw.
  bool line_left = false;
  PointLines point;
};

// A cache line of its own: the caller fills one job while workers work others.
struct alignas(64) DrawJob {
  std::vector<DrawInput> inputs;
  std::vector<ReadValues> values;
  std::string texts;
  std::vector<DrawOutput> outputs;
  // The track points' entities: the first bytes_used bytes.
  std::string bytes;
  std::size_t bytes_used = 0;

  std::string_view Text(std::uint32_t at, std::uint32_t length) const {
    return std::string_view(texts).substr(at, length);
  }
  // Appends text; gives where it stands.
  std::uint32_t Keep(std::string_view text) {
    const auto at = static_cast<std::uint32_t>(texts.size());
    texts.append(text);
    return at;
  }
  bool Empty() const { return inputs.empty(); }
  void Clear() {
    inputs.clear();
    values.clear();
    texts.clear();
  }
};

bool HasPosition(RecordKind kind) {
  return kind == RecordKind::kTrackPoint || kind == RecordKind::kWaypoint ||
         kind == RecordKind::kRouteWaypoint;
}

// The numbers read and the positions projected for every record of the
// job, and the entities of its track points put together, each joined to
// the track point before it in the job; a record that fails keeps its code.
void DrawJobOnWorker(DrawJob& job, const TrackLook& shared) {
  const TrackLook look = shared;
  job.outputs.resize(job.inputs.size());
  job.bytes_used = 0;
  // The point the next track point's line goes back to, when it is the
  // track point just before it.
  const PointLines* previous = nullptr;
  for (std::size_t i = 0; i < job.inputs.size(); ++i) {
    const DrawInput& input = job.inputs[i];
    DrawOutput& output = job.outputs[i];
    GatheredLines out(job.bytes, job.bytes_used);
    output.failure = 0;
    output.line_left = false;
    const bool track_point = input.kind == RecordKind::kTrackPoint;
    try {
      if (HasPosition(input.kind)) {
        double latitude;
        double longitude;
        if (input.from_texts) {
          latitude = ReadNumber(job.Text(input.text_at, input.text_length));
          longitude = ReadNumber(job.Text(input.text_at + input.longitude_at_or_values,
                                          input.longitude_length));
        } else {
          latitude = job.values[input.longitude_at_or_values].latitude;
          longitude = job.values[input.longitude_at_or_values].longitude;
        }
        output.point = ProjectLines(look.projection, latitude, longitude);
      }
      if (track_point) {
        AddTrackMark(out, look, output.point);
        if (look.style.connect_lines) {
          if (previous != nullptr) {
            AddLineEntity(out, look.track, output.point, *previous);
          } else {
            output.line_left = true;
          }
        }
      }
      out.Commit();
    } catch (...) {
      output.failure = CaughtFailureCode();
    }
    out.Finish();
    output.bytes_end = static_cast<std::uint32_t>(job.bytes_used);
    // Only a track point that drew its line, or left it, is one to go back to.
    previous =
        track_point && output.failure == 0 && look.style.connect_lines ? &output.point : nullptr;
  }
}

// Pass 2 in two halves on the caller's thread, as pass 1: the reading of
// the point file, which fills jobs record by record, and the drawing, which
// hands each job's bytes to the file in file order and draws what the
// workers leave (the lines that join jobs, waypoints, routes); workers read
// the numbers, project and draw the track points between.
class Drawing {
 public:
  Drawing(PointFileReader& points, const Projection& projection, const DrawingStyle& style,
          Lines& out, int threads)
      : points_(points),
        projection_(projection),
        style_(style),
        out_(out),
        state_(projection),
        look_(projection, style),
        jobs_(threads - 1, [this](DrawJob& job, std::size_t) { DrawJobOnWorker(job, look_); },
              [this](DrawJob& job) { Draw(job); }, [this](DrawJob& job) { run_.Copy(job.texts); }) {}

  // Every record to the end of the point file, the first failure in file
  // order the one that ends it.
  void Run() {
    jobs_.Run([this] { ReadRecord(); }, [this] { return points_.AtEnd(); });
  }

 private:
  DrawJob& Filling() { return jobs_.Filling(); }

  void ReadRecord() {
    DrawJob& job = Filling();
    DrawInput input{};
    std::string_view latitude;
    std::string_view longitude;
    if (points_.TakeTrackPoint(latitude, longitude)) {
      // Both texts stand in the reader's bytes, the longitude behind the
      // latitude: the span from one to the other joins the run.
      assert(longitude.data() >= latitude.data() + latitude.size());
      const auto longitude_at = static_cast<std::uint32_t>(longitude.data() - latitude.data());
      input.kind = RecordKind::kTrackPoint;
      input.from_texts = true;
      input.text_at = static_cast<std::uint32_t>(run_.Join(
          job.texts, std::string_view(latitude.data(), longitude_at + longitude.size())));
      input.text_length = static_cast<std::uint32_t>(latitude.size());
      input.longitude_at_or_values = longitude_at;
      input.longitude_length = static_cast<std::uint32_t>(longitude.size());
      // The next read refills the buffer under the run.
      if (points_.BufferUsedUp()) CopyRun();
    } else {
      CopyRun();  // the rules read through the buffer
      const PointRecord& read = points_.ReadByRules();
      input.kind = read.kind;
      input.text_at = job.Keep(read.text);
      input.text_length = static_cast<std::uint32_t>(read.text.size());
      input.longitude_at_or_values = static_cast<std::uint32_t>(job.values.size());
      job.values.push_back({read.latitude, read.longitude, read.route_number});
    }
    job.inputs.push_back(input);
    if (job.inputs.size() >= kJobRecords || job.texts.size() + run_.size() >= kJobTextBytes) {
      jobs_.Submit();
    }
  }

  // The texts of track points taken whole into the filling job's texts.
  void CopyRun() { run_.Copy(Filling().texts); }

  // The job's records in order. The bytes of track points go to the file
  // in runs; whatever the caller draws itself comes between them.
  void Draw(const DrawJob& job) {
    const std::string_view bytes = std::string_view(job.bytes).substr(0, job.bytes_used);
    std::uint32_t passed = 0;  // job bytes handed to the file
    auto pass_to = [&](std::uint32_t end) {
      out_.Pass(bytes.substr(passed, end - passed));
      passed = end;
    };
    const PointLines* last_track_point = nullptr;
    for (std::size_t i = 0; i < job.inputs.size(); ++i) {
      const DrawInput& input = job.inputs[i];
      const DrawOutput& output = job.outputs[i];
      // An interrupt stops the drawing before the next record.
      if (PendingInterrupt() != 0) {
        pass_to(i == 0 ? 0 : job.outputs[i - 1].bytes_end);
        RaiseInterruption();
      }
      if (input.kind == RecordKind::kTrackPoint) {
        if (output.failure != 0) {
          pass_to(output.bytes_end);
          Raise(output.failure);
        }
        ++state_.track_points_read;
        if (!style_.connect_lines) continue;
        last_track_point = &output.point;
        if (!output.line_left) continue;
        pass_to(output.bytes_end);
        // The first track point of the file only remembers itself.
        if (state_.track_points_read != 1) {
          AddLineEntity(out_, state_.track, output.point, state_.previous);
          out_.Commit();
        }
        continue;
      }
      pass_to(output.bytes_end);
      if (last_track_point != nullptr) state_.previous = *last_track_point;
      last_track_point = nullptr;
      DrawOther(input, output, job.Text(input.text_at, input.text_length),
                job.values[input.longitude_at_or_values]);
    }
    pass_to(static_cast<std::uint32_t>(bytes.size()));
    if (last_track_point != nullptr) state_.previous = *last_track_point;
  }

  // Any record but a track point, drawn here.
  void DrawOther(const DrawInput& input, const DrawOutput& output, std::string_view text,
                 const ReadValues& values) {
    if (output.failure != 0) Raise(output.failure);
    switch (input.kind) {
      case RecordKind::kWaypoint: WriteWaypoint(out_, state_, output.point, text); break;
      case RecordKind::kRouteHeader:
        SetRouteLayer(state_, static_cast<std::int16_t>(values.route_number));
        WriteRouteTitle(out_, state_, projection_, text);
        break;
      case RecordKind::kRouteWaypoint: WriteRouteWaypoint(out_, state_, output.point, text); break;
      case RecordKind::kTrackPoint:
      case RecordKind::kUnknown: break;
    }
    out_.Commit();
  }

  PointFileReader& points_;
  const Projection& projection_;
  const DrawingStyle& style_;
  Lines& out_;
  PassState state_;
  alignas(64) const TrackLook look_;
  // The texts of track points taken whole not yet in the filling job's
  // texts: they stay in the reader's buffer until it is refilled.
  BufferRun run_;
  // Last: its threads end before the state they work on.
  OrderedPipeline<DrawJob> jobs_;
};

}  // namespace

void WriteDrawing(PointFileReader& points, const Projection& projection,
                  const DrawingStyle& style, BufferedOutput& drawing, int threads) {
  Lines out(drawing);
  AddHeader(out, ComputeHeaderLimits(projection));
  out.Commit();
  Drawing(points, projection, style, out, threads).Run();
  out.Add("0\r\nENDSEC\r\n0\r\nEOF\r\n");
  out.Commit();
}

}  // namespace wegplot
