#include "input/pass1.h"

#include "platform/failure.h"
#include "platform/interrupts.h"
#include "textio/field_input.h"
#include "textio/write_items.h"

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

void ShowCount(Console& console, int row, std::int64_t count) {
  console.PlaceCursor(row, kCountColumn);
  WriteNumber(console, count);
}

// From the field after "Route Data" up to and including the end marker
// field: one field at a time, no end-of-file test (a missing end marker
// runs into the read-past-end failure).
void ReadRouteBlock(InputFile& data, Pass1State& state, ParseTarget& target,
                    SpacePositions& spaces, std::string& next, Console& console) {
  std::string& line = state.record_line;
  for (;;) {
    PollInterrupt();
    ReadStringField(data, next);
    line.swap(next);
    if (HasPrefix(line, kRouteHeaderPrefix)) {
      ScanSpaces(line, spaces);
      ParseRouteHeader(line, spaces, target);
    } else if (HasPrefix(line, kWaypointPrefix)) {
      ScanSpaces(line, spaces);
      ParseRouteWaypoint(line, spaces, target);
      ShowCount(console, kRouteCountRow, state.counters.routes);
    }
    if (HasPrefix(line, kRouteEndPrefix)) return;
  }
}

}  // namespace

void RunPass1(InputFile& data, OutputFile& point_file, Pass1State& state, Console& console) {
  ParseTarget target{point_file, state.counters, state.extents};
  SpacePositions spaces;
  std::string& line = state.record_line;
  // Reads go to `next` and replace the line only when they succeed, so a
  // read that fails leaves the last line or field for the error report.
  // Swapping keeps both buffers, so steady reading allocates nothing.
  std::string next;
  do {
    PollInterrupt();
    ReadLine(data, next);
    line.swap(next);
    // A line that starts with a latitude hemisphere is a track point
    // without its prefix: "N36 12.000 ..." -> "T  N36 12.000 ...".
    if (!line.empty() && (line.front() == 'N' || line.front() == 'S')) {
      if (line.size() + kTrackPrefix.size() > kMaxLineLength) Raise(kIllegalFunctionCall);
      line.insert(0, kTrackPrefix);
    }

    if (HasPrefix(line, kTrackPrefix)) {
      ScanSpaces(line, spaces);
      ParseTrackPoint(line, spaces, target);
      ShowCount(console, kTrackCountRow, state.counters.tracks);
    } else if (HasPrefix(line, kWaypointPrefix)) {
      ScanSpaces(line, spaces);
      ParseWaypoint(line, spaces, target);
      ShowCount(console, kWaypointCountRow, state.counters.waypoints);
    } else if (line == kRouteDataLine) {
      ReadRouteBlock(data, state, target, spaces, next, console);
    } else {
      ++state.counters.comments;
      ShowCount(console, kCommentCountRow, state.counters.comments);
    }
  } while (!AtEndOfFile(data));
}

}  // namespace wegplot
