#include "input/pass1.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "input/point_file.h"
#include "input/record_parsers.h"
#include "platform/failure.h"
#include "platform/interrupts.h"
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

// The first three characters compared exactly; a shorter line never
// matches. (A compare of a known length, which needs no call.)
bool HasPrefix(std::string_view line, std::string_view prefix) {
  return line.size() >= kPrefixLength && std::memcmp(line.data(), prefix.data(), kPrefixLength) == 0;
}

// What pass 1 works on besides the line.
struct Pass1 {
  InputFile& data;
  PointFileWriter point_file;
  Pass1State& state;
  CountObserver& observer;
  SpacePositions spaces;
  PositionMemo latitudes;
  PositionMemo longitudes;
  // Reads go here and replace the line only when they succeed, so a read
  // that fails leaves the last line or field for the error report.
  // Swapping keeps both buffers, so steady reading allocates nothing.
  std::string next;
  // The line being worked on: in record_line, or (in_place) still in the
  // read buffer of data, from where it is copied into record_line only
  // when pass 1 is left or before a read that may refill the buffer.
  std::string_view line;
  bool in_place = false;
};

// Puts an in-place line into record_line. Its capacity was made to fit when
// the line was read, so this allocates nothing and cannot fail.
void KeepLine(Pass1& pass) noexcept {
  if (!pass.in_place) return;
  pass.state.record_line.assign(pass.line);
  pass.line = pass.state.record_line;
  pass.in_place = false;
}

// Keeps the line whenever pass 1 is left, by its end or by a failure on
// its way to a trap, so record_line always holds the last line read.
struct LineKeeper {
  Pass1& pass;
  ~LineKeeper() { KeepLine(pass); }
};

// The next line: in place when the read buffer holds it whole, else copied
// by the general reader (the line before it kept first, as that read may
// refill the buffer it lies in).
void ReadNextLine(Pass1& pass) {
  std::string& kept = pass.state.record_line;
  std::string_view in_place;
  if (ReadLineInPlace(pass.data, in_place)) {
    if (kept.capacity() < in_place.size()) kept.reserve(in_place.size());
    pass.line = in_place;
    pass.in_place = true;
    // A byte at least stays buffered after an in-place line, so this looks
    // at the next line without a refill: for the memo slots its parsing
    // would read and the point file's memo slots it would write by.
    if (PositionHashes next; PrefetchTrackPointInFixedColumns(
            pass.data.Available(), pass.latitudes, pass.longitudes, next)) {
      pass.point_file.Prefetch(next);
    }
    return;
  }
  KeepLine(pass);
  ReadLine(pass.data, pass.next);
  kept.swap(pass.next);
  pass.line = kept;
}

// A parsed record goes to the point file, its count and the extents; a
// route header (no count) only to the point file. The hashes choose the
// point file's memo slots.
void TakeRecord(Pass1& pass, const PointRecord& record, std::optional<Count> count,
                const PositionHashes& hashes);
void TakeRecord(Pass1& pass, const PointRecord& record, std::optional<Count> count) {
  TakeRecord(pass, record, count, PositionHashes::Of(record));
}
void TakeRecord(Pass1& pass, const PointRecord& record, std::optional<Count> count,
                const PositionHashes& hashes) {
  if (!count) {
    pass.point_file.Write(record, hashes);
    return;
  }
  std::int64_t& counter = pass.state.counters.Of(*count);
  // The error report shows the counts a failed write leaves: waypoints are
  // counted before their record is written, track points after.
  const bool counted_first = *count != Count::kTracks;
  if (counted_first) ++counter;
  pass.point_file.Write(record, hashes);
  if (!counted_first) ++counter;
  UpdateExtents(pass.state.extents, record.latitude, record.longitude);
  pass.observer.CountRose(*count, counter);
}

// From the field after "Route Data" up to and including the end marker
// field: one field at a time, no end-of-file test (a missing end marker
// runs into the read-past-end failure).
void ReadRouteBlock(Pass1& pass) {
  std::string& line = pass.state.record_line;
  for (;;) {
    PollInterrupt();
    ReadStringField(pass.data, pass.next);
    line.swap(pass.next);
    if (HasPrefix(line, kRouteHeaderPrefix)) {
      ScanSpaces(line, pass.spaces);
      TakeRecord(pass, ParseRouteHeader(line, pass.spaces), std::nullopt);
    } else if (HasPrefix(line, kWaypointPrefix)) {
      ScanSpaces(line, pass.spaces);
      TakeRecord(pass, ParseRouteWaypoint(line, pass.spaces), Count::kRoutes);
    }
    if (HasPrefix(line, kRouteEndPrefix)) {
      pass.line = line;
      return;
    }
  }
}

}  // namespace

void RunPass1(InputFile& data, OutputFile& point_file, Pass1State& state,
              CountObserver& observer) {
  Pass1 pass{data, PointFileWriter(point_file), state, observer, {}, {}, {}, {}, {}, false};
  const LineKeeper keeper{pass};
  do {
    PollInterrupt();
    ReadNextLine(pass);
    // A line that starts with a latitude hemisphere is a track point
    // without its prefix: "N36 12.000 ..." -> "T  N36 12.000 ...".
    if (!pass.line.empty() && (pass.line.front() == 'N' || pass.line.front() == 'S')) {
      if (pass.line.size() + kTrackPrefix.size() > kMaxLineLength) Raise(kIllegalFunctionCall);
      KeepLine(pass);
      state.record_line.insert(0, kTrackPrefix);
      pass.line = state.record_line;
    }

    const std::string_view line = pass.line;
    if (HasPrefix(line, kTrackPrefix)) {
      PointRecord record;
      PositionHashes hashes;
      if (!ParseTrackPointInFixedColumns(line, pass.latitudes, pass.longitudes, record, hashes)) {
        ScanSpaces(line, pass.spaces, kTrackPointSpaces);
        record = ParseTrackPoint(line, pass.spaces, pass.latitudes, pass.longitudes);
        hashes = PositionHashes::Of(record);
      }
      TakeRecord(pass, record, Count::kTracks, hashes);
    } else if (HasPrefix(line, kWaypointPrefix)) {
      ScanSpaces(line, pass.spaces);
      TakeRecord(pass, ParseWaypoint(line, pass.spaces), Count::kWaypoints);
    } else if (line == kRouteDataLine) {
      KeepLine(pass);
      ReadRouteBlock(pass);
    } else {
      ++state.counters.comments;
      observer.CountRose(Count::kComments, state.counters.comments);
    }
  } while (!AtEndOfFile(data));
}

}  // namespace wegplot
