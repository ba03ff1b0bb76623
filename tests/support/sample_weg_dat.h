// The small WEG.DAT the run tests share: a comment, a waypoint, a track
// point with its prefix and one without, and a route of two waypoints.
//   -> counts: 1 comment, 1 waypoint, 2 track points, 2 route waypoints
#pragma once

namespace wegplot::testing {

inline constexpr char kSampleWegDat[] =
    "A comment\r\n"
    "W  CAMP   N36 06.000 W115 09.000 Camp\r\n"
    "T  N36 00.000 W115 18.000 first\r\n"
    "N36 12.000 W115 00.000 second\r\n"
    "Route Data\r\n"
    "R  07 DESERT RUN\r\n"
    "W  START  N36 00.000 W115 18.000 x\r\n"
    "W  FINISH N36 12.000 W115 00.000 x\r\n"
    "E  END\r\n";

}  // namespace wegplot::testing
