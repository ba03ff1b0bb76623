#include "input/pass1.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "input/point_file_writer.h"
#include "input/record_parsers.h"
#include "platform/buffered_input.h"
#include "platform/failure.h"
#include "platform/interrupt_poll.h"
#include "platform/workers.h"
#include "textio/field_input.h"

namespace wegplot {

namespace {

constexpr std::size_t kPrefixLength = 3;
constexpr std::string_view kTrackPrefix = "T  ";
constexpr std::string_view kWaypointPrefix = "W  ";
constexpr std::string_view kRouteHeaderPrefix = "R  ";
constexpr std::string_view kRouteEndPrefix = "E  ";
static_assert(kTrackPrefix.size() == kPrefixLength && kWaypointPrefix.size() == kPrefixLength &&
              kRouteHeaderPrefix.size() == kPrefixLength && kRouteEndPrefix.size() == kPrefixLength);
constexpr std::string_view kRouteDataLine = "Route Data";

// A job goes to the workers once it holds this many lines or this many
// bytes of them, whichever comes first.
constexpr std::size_t kJobLines = 512;
constexpr std::size_t kJobTextBytes = 32 * 1024;

// The first three characters compared exactly; a shorter line never
// matches. (A compare of a known length, which needs no call.)
bool HasPrefix(std::string_view line, std::string_view prefix) {
  return line.size() >= kPrefixLength && std::memcmp(line.data(), prefix.data(), kPrefixLength) == 0;
}

// What a line or field read is, as the loop classified it.
enum class LineKind {
  kPassedOver,  // "Route Data", the end marker, other fields of a route block
  kComment,
  kTrackPoint,
  kWaypoint,
  kRouteHeader,
  kRouteWaypoint,
};

// One line or field read, and what its parsing gave.
struct Line {
  LineKind kind;
  // The text as the record line holds it ("T  " in front of an unprefixed
  // track point), in the job's texts.
  std::uint32_t text_at;
  std::uint32_t text_length;
  // The parsing: the end of its point-file bytes in the job's bytes, the
  // position for the extents, the failure code or 0.
  std::uint32_t bytes_end = 0;
  int failure = 0;
  double latitude = 0;
  double longitude = 0;
};

// Lines in file order, read and classified by the caller, parsed by a worker.
// A cache line of its own: the caller fills one job while workers work others.
struct alignas(64) Job {
  std::vector<Line> lines;
  std::string texts;
  std::string bytes;  // the point-file records of all its lines

  std::string_view Text(const Line& line) const {
    return std::string_view(texts).substr(line.text_at, line.text_length);
  }
  bool Full() const { return lines.size() >= kJobLines || texts.size() >= kJobTextBytes; }
  void Clear() {
    lines.clear();
    texts.clear();
    bytes.clear();
  }
};

// Parses every record line of the job into its point-file bytes; a line
// that fails keeps its failure code, and the lines after it are parsed all
// the same (they are never taken: the run ends at the first failure).
void ParseJob(Job& job) {
  SpacePositions spaces;
  for (Line& line : job.lines) {
    const std::string_view text = job.Text(line);
    try {
      PointRecord record;
      switch (line.kind) {
        case LineKind::kPassedOver:
        case LineKind::kComment: break;
        case LineKind::kTrackPoint:
          ScanSpaces(text, spaces, kTrackPointSpaces);
          record = ParseTrackPoint(text, spaces);
          break;
        case LineKind::kWaypoint:
          ScanSpaces(text, spaces);
          record = ParseWaypoint(text, spaces);
          break;
        case LineKind::kRouteHeader:
          ScanSpaces(text, spaces);
          record = ParseRouteHeader(text, spaces);
          break;
        case LineKind::kRouteWaypoint:
          ScanSpaces(text, spaces);
          record = ParseRouteWaypoint(text, spaces);
          break;
      }
      AppendPointRecord(job.bytes, record);
      line.latitude = record.latitude;
      line.longitude = record.longitude;
    } catch (...) {
      line.failure = CaughtFailureCode();
    }
    line.bytes_end = static_cast<std::uint32_t>(job.bytes.size());
  }
}

// Pass 1 in two halves on the caller's thread: the reading, which fills
// jobs line by line, and the taking, which writes, counts and folds the
// parsed records of each job in file order; workers parse between them.
class Pass1 {
 public:
  Pass1(InputFile& data, OutputFile& point_file, Pass1State& state, CountObserver& observer,
        int threads)
      : data_(data),
        point_file_(point_file),
        state_(state),
        observer_(observer),
        // A file whose reads may wait is read as one thread reads it, each
        // line taken before the next read.
        may_wait_(data.MayWait()),
        workers_(may_wait_ ? 0 : threads - 1, [this](std::size_t slot) { ParseJob(jobs_[slot]); }) {}

  // Reads to the end of the file, taking every record. A failure of the
  // reading comes after what was read before it has been taken, so the
  // first failure in file order is the one that ends the run.
  void Run() {
    try {
      do {
        PollInterrupt();
        ReadMainLine();
      } while (!AtEndOfFile(data_));
    } catch (...) {
      if (!take_failed_) TakeAll();
      throw;
    }
    TakeAll();
  }

 private:
  Job& Filling() { return jobs_[workers_.FillSlot()]; }

  // A line or field read: a job line of that kind and text.
  void Add(LineKind kind, std::string_view prefix, std::string_view text) {
    Job& job = Filling();
    run_.Copy(job.texts);
    const auto at = static_cast<std::uint32_t>(job.texts.size());
    if (!prefix.empty()) job.texts.append(prefix);
    job.texts.append(text);
    job.lines.push_back(
        Line{kind, at, static_cast<std::uint32_t>(prefix.size() + text.size())});
    if (may_wait_) {
      TakeAll();
    } else if (job.Full()) {
      Submit();
    }
  }

  // A line read in place (ReadLineInPlace), whose bytes stay in the read
  // buffer until it is refilled: it joins the run of such lines (each
  // behind the line end of the one before), copied into the job's texts
  // before anything can refill the buffer and before the job leaves.
  void AddInPlace(LineKind kind, std::string_view text) {
    Job& job = Filling();
    const auto at = static_cast<std::uint32_t>(run_.Join(job.texts, text));
    job.lines.push_back(Line{kind, at, static_cast<std::uint32_t>(text.size())});
    if (may_wait_) {
      TakeAll();
    } else if (job.lines.size() >= kJobLines || job.texts.size() + run_.size() >= kJobTextBytes) {
      Submit();
    }
  }

  // The run of lines read in place into the filling job's texts.
  void CopyRun() { run_.Copy(Filling().texts); }

  // The filled job goes to the workers; when every slot is in flight, the
  // oldest is taken first to free one.
  void Submit() {
    CopyRun();
    workers_.Submit();
    if (workers_.Full()) TakeOldest();
    Filling().Clear();
  }

  // Everything read so far taken.
  void TakeAll() {
    if (!Filling().lines.empty()) Submit();
    while (!workers_.Empty()) TakeOldest();
  }

  void TakeOldest() {
    const Job& job = jobs_[workers_.WaitOldest()];
    std::uint32_t bytes_at = 0;
    for (const Line& line : job.lines) {
      try {
        Take(line, std::string_view(job.bytes).substr(bytes_at, line.bytes_end - bytes_at));
      } catch (...) {
        // Nothing after a failure is taken.
        take_failed_ = true;
        state_.record_line.assign(job.Text(line));
        throw;
      }
      bytes_at = line.bytes_end;
    }
    // The record line keeps the last line or field read.
    if (!job.lines.empty()) state_.record_line.assign(job.Text(job.lines.back()));
    workers_.Release();
  }

  // A parsed record goes to the point file, its count and the extents; a
  // route header (no count) only to the point file.
  void Take(const Line& line, std::string_view bytes) {
    // An interrupt stops pass 1 before the next line, as it does one thread
    // that reads each line only once the one before is taken.
    PollInterrupt();
    if (line.failure != 0) Raise(line.failure);
    switch (line.kind) {
      case LineKind::kPassedOver: return;
      case LineKind::kComment: Count(Count::kComments); return;
      case LineKind::kRouteHeader: point_file_.Write(bytes); return;
      case LineKind::kTrackPoint:
        // The error report shows the counts a failed write leaves: track
        // points are counted after their record is written, waypoints before.
        point_file_.Write(bytes);
        ++state_.counters.tracks;
        break;
      case LineKind::kWaypoint:
        ++state_.counters.waypoints;
        point_file_.Write(bytes);
        break;
      case LineKind::kRouteWaypoint:
        ++state_.counters.routes;
        point_file_.Write(bytes);
        break;
    }
    UpdateExtents(state_.extents, line.latitude, line.longitude);
    if (ExtentsSet(state_.extents)) CoverLongitude(state_.cover, line.longitude);
    observer_.CountRose(CountOf(line.kind), state_.counters.Of(CountOf(line.kind)));
  }

  static wegplot::Count CountOf(LineKind kind) {
    switch (kind) {
      case LineKind::kTrackPoint: return Count::kTracks;
      case LineKind::kWaypoint: return Count::kWaypoints;
      case LineKind::kRouteWaypoint: return Count::kRoutes;
      default: return Count::kComments;
    }
  }

  void Count(wegplot::Count count) {
    std::int64_t& counter = state_.counters.Of(count);
    ++counter;
    observer_.CountRose(count, counter);
  }

  // One line of the main loop, classified; "Route Data" reads its block.
  void ReadMainLine() {
    std::string_view line;
    // Reads go to `next_` unless the buffer holds the whole line: either
    // way the text is copied into the job.
    const bool in_place = ReadLineInPlace(data_, line);
    if (!in_place) {
      // The read may refill the buffer under the run.
      CopyRun();
      ReadLine(data_, next_);
      line = next_;
    }
    auto add = [&](LineKind kind) {
      if (in_place) {
        AddInPlace(kind, line);
      } else {
        Add(kind, {}, line);
      }
    };
    // A line that starts with a latitude hemisphere is a track point
    // without its prefix: "N36 12.000 ..." -> "T  N36 12.000 ...".
    if (!line.empty() && (line.front() == 'N' || line.front() == 'S')) {
      if (line.size() + kTrackPrefix.size() > kMaxLineLength) {
        add(LineKind::kPassedOver);
        Raise(kIllegalFunctionCall);
      }
      Add(LineKind::kTrackPoint, kTrackPrefix, line);
    } else if (HasPrefix(line, kTrackPrefix)) {
      add(LineKind::kTrackPoint);
    } else if (HasPrefix(line, kWaypointPrefix)) {
      add(LineKind::kWaypoint);
    } else if (line == kRouteDataLine) {
      add(LineKind::kPassedOver);
      CopyRun();  // the block's fields are read through the buffer
      ReadRouteBlock();
    } else {
      add(LineKind::kComment);
    }
  }

  // From the field after "Route Data" up to and including the end marker
  // field: one field at a time, no end-of-file test (a missing end marker
  // runs into the read-past-end failure).
  void ReadRouteBlock() {
    for (;;) {
      PollInterrupt();
      ReadStringField(data_, next_);
      if (HasPrefix(next_, kRouteHeaderPrefix)) {
        Add(LineKind::kRouteHeader, {}, next_);
      } else if (HasPrefix(next_, kWaypointPrefix)) {
        Add(LineKind::kRouteWaypoint, {}, next_);
      } else {
        const bool end = HasPrefix(next_, kRouteEndPrefix);
        Add(LineKind::kPassedOver, {}, next_);
        if (end) return;
      }
    }
  }

  InputFile& data_;
  OutputFile& point_file_;
  Pass1State& state_;
  CountObserver& observer_;
  std::string next_;
  // The lines read in place not yet in the filling job's texts.
  BufferRun run_;
  const bool may_wait_;
  bool take_failed_ = false;
  Job jobs_[OrderedWorkers::kSlots];
  // Last: its threads end before the jobs they work on.
  OrderedWorkers workers_;
};

}  // namespace

void RunPass1(InputFile& data, OutputFile& point_file, Pass1State& state,
              CountObserver& observer, int threads) {
  Pass1 pass(data, point_file, state, observer, threads);
  pass.Run();
}

}  // namespace wegplot
