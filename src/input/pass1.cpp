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
#include "platform/ordered_pipeline.h"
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

// What a line or field read is, as the loop classified it: a record of the
// point file by its kind, or none (kUnknown), which is a comment or passed
// over ("Route Data", the end marker, other fields of a route block).
struct LineClass {
  RecordKind kind;
  bool comment;
};
constexpr LineClass kPassedOver{RecordKind::kUnknown, false};
constexpr LineClass kCommentLine{RecordKind::kUnknown, true};
constexpr LineClass kTrackPointLine{RecordKind::kTrackPoint, false};
constexpr LineClass kWaypointLine{RecordKind::kWaypoint, false};
constexpr LineClass kRouteHeaderLine{RecordKind::kRouteHeader, false};
constexpr LineClass kRouteWaypointLine{RecordKind::kRouteWaypoint, false};

// One line or field read, and what its parsing gave.
struct Line {
  LineClass what;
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
  bool Empty() const { return lines.empty(); }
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
      switch (line.what.kind) {
        case RecordKind::kRunStart:  // a GPX's; a dump has none
        case RecordKind::kUnknown: break;
        case RecordKind::kTrackPoint:
          ScanSpaces(text, spaces, kTrackPointSpaces);
          record = ParseTrackPoint(text, spaces);
          break;
        case RecordKind::kWaypoint:
          ScanSpaces(text, spaces);
          record = ParseWaypoint(text, spaces);
          break;
        case RecordKind::kRouteHeader:
          ScanSpaces(text, spaces);
          record = ParseRouteHeader(text, spaces);
          break;
        case RecordKind::kRouteWaypoint:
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
        jobs_(may_wait_ ? 0 : threads - 1, [](Job& job, std::size_t) { ParseJob(job); },
              [this](Job& job) { TakeJob(job); }, [this](Job& job) { run_.Copy(job.texts); }) {}

  // Reads to the end of the file, taking every record, the first failure in
  // file order the one that ends the run.
  void Run() {
    jobs_.Run([this] { ReadMainLine(); }, [this] { return AtEndOfFile(data_); });
  }

 private:
  Job& Filling() { return jobs_.Filling(); }

  // A line or field read: a job line of that kind and text.
  void Add(LineClass what, std::string_view prefix, std::string_view text) {
    Job& job = Filling();
    run_.Copy(job.texts);
    const auto at = static_cast<std::uint32_t>(job.texts.size());
    if (!prefix.empty()) job.texts.append(prefix);
    job.texts.append(text);
    job.lines.push_back(
        Line{what, at, static_cast<std::uint32_t>(prefix.size() + text.size())});
    if (may_wait_) {
      jobs_.DrainAll();
    } else if (job.Full()) {
      jobs_.Submit();
    }
  }

  // A line read in place (ReadLineInPlace), whose bytes stay in the read
  // buffer until it is refilled: it joins the run of such lines (each
  // behind the line end of the one before), copied into the job's texts
  // before anything can refill the buffer and before the job leaves.
  void AddInPlace(LineClass what, std::string_view text) {
    Job& job = Filling();
    const auto at = static_cast<std::uint32_t>(run_.Join(job.texts, text));
    job.lines.push_back(Line{what, at, static_cast<std::uint32_t>(text.size())});
    if (may_wait_) {
      jobs_.DrainAll();
    } else if (job.lines.size() >= kJobLines || job.texts.size() + run_.size() >= kJobTextBytes) {
      jobs_.Submit();
    }
  }

  // The run of lines read in place into the filling job's texts.
  void CopyRun() { run_.Copy(Filling().texts); }

  // A parsed job's records in file order; the record line keeps the line
  // that failed, else the last line or field read.
  void TakeJob(const Job& job) {
    std::uint32_t bytes_at = 0;
    for (const Line& line : job.lines) {
      try {
        Take(line, std::string_view(job.bytes).substr(bytes_at, line.bytes_end - bytes_at));
      } catch (...) {
        state_.record_line.assign(job.Text(line));
        throw;
      }
      bytes_at = line.bytes_end;
    }
    if (!job.lines.empty()) state_.record_line.assign(job.Text(job.lines.back()));
  }

  // A parsed record goes to the point file, its count and the extents; a
  // route header (no count) only to the point file.
  void Take(const Line& line, std::string_view bytes) {
    // An interrupt stops pass 1 before the next line, as it does one thread
    // that reads each line only once the one before is taken.
    PollInterrupt();
    if (line.failure != 0) Raise(line.failure);
    switch (line.what.kind) {
      case RecordKind::kRunStart:
      case RecordKind::kUnknown:
        if (line.what.comment) CountComment();
        return;
      case RecordKind::kRouteHeader: point_file_.Write(bytes); return;
      case RecordKind::kTrackPoint:
        // The error report shows the counts a failed write leaves: track
        // points are counted after their record is written, waypoints before.
        point_file_.Write(bytes);
        ++state_.counters.tracks;
        break;
      case RecordKind::kWaypoint:
        ++state_.counters.waypoints;
        point_file_.Write(bytes);
        break;
      case RecordKind::kRouteWaypoint:
        ++state_.counters.routes;
        point_file_.Write(bytes);
        break;
    }
    UpdateExtents(state_.extents, line.latitude, line.longitude);
    if (ExtentsSet(state_.extents)) CoverLongitude(state_.cover, line.longitude);
    const Count count = CountOf(line.what.kind);
    observer_.CountRose(count, state_.counters.Of(count));
  }

  // The count a record with a position raises.
  static Count CountOf(RecordKind kind) {
    switch (kind) {
      case RecordKind::kTrackPoint: return Count::kTracks;
      case RecordKind::kWaypoint: return Count::kWaypoints;
      case RecordKind::kRouteWaypoint: return Count::kRoutes;
      case RecordKind::kRouteHeader:
      case RecordKind::kRunStart:
      case RecordKind::kUnknown: break;
    }
    return Count::kComments;
  }

  void CountComment() {
    ++state_.counters.comments;
    observer_.CountRose(Count::kComments, state_.counters.comments);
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
    auto add = [&](LineClass what) {
      if (in_place) {
        AddInPlace(what, line);
      } else {
        Add(what, {}, line);
      }
    };
    // A line that starts with a latitude hemisphere is a track point
    // without its prefix: "N36 12.000 ..." -> "T  N36 12.000 ...".
    if (!line.empty() && (line.front() == 'N' || line.front() == 'S')) {
      if (line.size() + kTrackPrefix.size() > kMaxLineLength) {
        add(kPassedOver);
        Raise(kIllegalFunctionCall);
      }
      Add(kTrackPointLine, kTrackPrefix, line);
    } else if (HasPrefix(line, kTrackPrefix)) {
      add(kTrackPointLine);
    } else if (HasPrefix(line, kWaypointPrefix)) {
      add(kWaypointLine);
    } else if (line == kRouteDataLine) {
      add(kPassedOver);
      CopyRun();  // the block's fields are read through the buffer
      ReadRouteBlock();
    } else {
      add(kCommentLine);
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
        Add(kRouteHeaderLine, {}, next_);
      } else if (HasPrefix(next_, kWaypointPrefix)) {
        Add(kRouteWaypointLine, {}, next_);
      } else {
        const bool end = HasPrefix(next_, kRouteEndPrefix);
        Add(kPassedOver, {}, next_);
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
  // Last: its threads end before the state they work on.
  OrderedPipeline<Job> jobs_;
};

}  // namespace

void RunPass1(InputFile& data, OutputFile& point_file, Pass1State& state,
              CountObserver& observer, int threads) {
  Pass1 pass(data, point_file, state, observer, threads);
  pass.Run();
}

}  // namespace wegplot
