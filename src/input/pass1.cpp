#include "input/pass1.h"

#include <optional>

#include "input/point_file.h"
#include "input/record_parsers.h"
#include "platform/failure.h"
#include "platform/interrupts.h"
#include "textio/field_input.h"

namespace wegplot {

namespace {

constexpr std::string_view kTrackPrefix = "T  ";
constexpr std::string_view kWaypointPrefix = "W  ";
constexpr std::string_view kRouteHeaderPrefix = "R  ";
constexpr std::string_view kRouteEndPrefix = "E  ";
constexpr std::string_view kRouteDataLine = "Route Data";

// The first three characters compared exactly; a shorter line never
// matches.
bool HasPrefix(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

// What pass 1 works on besides the line.
struct Pass1 {
  InputFile& data;
  OutputFile& point_file;
  Pass1State& state;
  CountObserver& observer;
  SpacePositions spaces;
  // Reads go here and replace the line only when they succeed, so a read
  // that fails leaves the last line or field for the error report.
  // Swapping keeps both buffers, so steady reading allocates nothing.
  std::string next;
};

// A parsed record goes to the point file, its count and the extents; a
// route header (no count) only to the point file.
void TakeRecord(Pass1& pass, const PointRecord& record, std::optional<Count> count) {
  if (!count) {
    WritePointRecord(pass.point_file, record);
    return;
  }
  std::int64_t& counter = pass.state.counters.Of(*count);
  // The error report shows the counts a failed write leaves: waypoints are
  // counted before their record is written, track points after.
  const bool counted_first = *count != Count::kTracks;
  if (counted_first) ++counter;
  WritePointRecord(pass.point_file, record);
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
    if (HasPrefix(line, kRouteEndPrefix)) return;
  }
}

}  // namespace

void RunPass1(InputFile& data, OutputFile& point_file, Pass1State& state,
              CountObserver& observer) {
  Pass1 pass{data, point_file, state, observer, {}, {}};
  std::string& line = state.record_line;
  do {
    PollInterrupt();
    ReadLine(data, pass.next);
    line.swap(pass.next);
    // A line that starts with a latitude hemisphere is a track point
    // without its prefix: "N36 12.000 ..." -> "T  N36 12.000 ...".
    if (!line.empty() && (line.front() == 'N' || line.front() == 'S')) {
      if (line.size() + kTrackPrefix.size() > kMaxLineLength) Raise(kIllegalFunctionCall);
      line.insert(0, kTrackPrefix);
    }

    if (HasPrefix(line, kTrackPrefix)) {
      ScanSpaces(line, pass.spaces);
      TakeRecord(pass, ParseTrackPoint(line, pass.spaces), Count::kTracks);
    } else if (HasPrefix(line, kWaypointPrefix)) {
      ScanSpaces(line, pass.spaces);
      TakeRecord(pass, ParseWaypoint(line, pass.spaces), Count::kWaypoints);
    } else if (line == kRouteDataLine) {
      ReadRouteBlock(pass);
    } else {
      ++state.counters.comments;
      observer.CountRose(Count::kComments, state.counters.comments);
    }
  } while (!AtEndOfFile(data));
}

}  // namespace wegplot
