// Pass 1: reads WEG.DAT line by line (inside a route block field by field),
// classifies every line, hands records to their parsers and shows the
// counts on the progress screen.
//
//   "N36 12.000 W115 18.000 ..."  -> "T  N36 ..." -> ParseTrackPoint
//   "W  RIVER  N40 ..."           -> ParseWaypoint
//   "Route Data"                  -> route block up to a field "E  ..."
//   anything else                 -> a comment
#pragma once

#include <string>

#include "input/extents.h"
#include "input/record_parsers.h"
#include "platform/console.h"
#include "platform/files.h"

namespace wegplot {

inline constexpr const char* kDataFileName = "WEG.DAT";

// Screen places of the counts (row; all at column 22).
inline constexpr int kCountColumn = 22;
inline constexpr int kCommentCountRow = 7;
inline constexpr int kWaypointCountRow = 9;
inline constexpr int kTrackCountRow = 11;
inline constexpr int kRouteCountRow = 13;

// The state pass 1 leaves behind for the rest of the run. record_line keeps
// the last line or field read, for the error report.
struct Pass1State {
  std::string record_line;
  Counters counters;
  Extents extents;
};

void RunPass1(InputFile& data, OutputFile& point_file, Pass1State& state, Console& console);

}  // namespace wegplot
