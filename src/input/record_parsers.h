// The field parsers of pass 1: each cuts one classified line at its blanks,
// turns hemisphere, degrees and minutes into signed decimal degrees, counts
// the record, writes it to the point file and folds it into the extents.
//
//   "T  S12 34.500 W045 06.000 x"  ScanSpaces -> 2 3 7 14 19 26
//                                  ParseTrackPoint -> T -12.575, -45.1
//   "W  RIVER  N40 15.000 W075 30.000 x" -> W 40.25, -75.5, "RIVER"
//   "R  03 LAKE LOOP"                    -> Title "LAKE LOOP", 3
// A missing blank fails with 5 before anything is counted or written.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "input/extents.h"
#include "platform/files.h"

namespace wegplot {

inline constexpr int kMaxSpacePositions = 15;

// Entry i (1-based, index 0 unused) is the 1-based column of the i-th blank;
// entries after the last recorded blank are 0.
struct SpacePositions {
  std::array<std::int16_t, kMaxSpacePositions + 1> entries{};
  std::int16_t operator[](int index) const { return entries[index]; }
};

// Counts of pass 1, 64 bits wide so that no input can wrap them: a large
// valid file must neither show negative counts nor turn into "no data".
struct Counters {
  std::int64_t comments = 0;
  std::int64_t waypoints = 0;
  std::int64_t tracks = 0;
  std::int64_t routes = 0;  // route waypoints, not routes
};

// Everything a parser reads and changes besides its line.
struct ParseTarget {
  OutputFile& point_file;
  Counters& counters;
  Extents& extents;
};

// The text of `line` from 1-based `column` of `length` characters: empty
// when the column lies beyond the end, cut at the end of the line. A column
// below 1 or a negative length fails with 5.
//   CutText("T  S12 34.5", 5, 2) -> "12"    CutText("ABC", 3, 9) -> "C"
//   CutText("ABC", 9, 2) -> ""              CutText("ABC", 1, -1) -> Failure{5}
std::string_view CutText(std::string_view line, int column, int length);

// Degrees plus minutes / 60 from two number texts, summed in extended
// precision and rounded once to double, negated when `negate`. A result
// beyond the range of a double fails with 6.
//   PositionFromTexts("12", "34.500", true) -> -12.575
double PositionFromTexts(std::string_view degrees, std::string_view minutes, bool negate);

void ScanSpaces(std::string_view line, SpacePositions& spaces);
void ParseTrackPoint(std::string_view line, const SpacePositions& spaces, ParseTarget& target);
void ParseWaypoint(std::string_view line, const SpacePositions& spaces, ParseTarget& target);
void ParseRouteWaypoint(std::string_view line, const SpacePositions& spaces, ParseTarget& target);
void ParseRouteHeader(std::string_view line, const SpacePositions& spaces, ParseTarget& target);

}  // namespace wegplot
