// The field parsers of pass 1: each cuts one classified line at its blanks,
// turns hemisphere, degrees and minutes into signed decimal degrees and
// gives back the record it parsed. They read nothing but the line and its
// blanks and write nothing.
//
//   "T  S12 34.500 W045 06.000 x"  ScanSpaces -> 2 3 7 14 19 26
//                                  ParseTrackPoint -> T -12.575, -45.1
//   "W  RIVER  N40 15.000 W075 30.000 x" -> W 40.25, -75.5, "RIVER"
//   "R  03 LAKE LOOP"                    -> Title "LAKE LOOP", 3
// A missing blank fails with 5.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/point_file.h"

namespace wegplot {

inline constexpr int kMaxSpacePositions = 15;

// Entry i (1-based, index 0 unused) is the 1-based column of the i-th blank;
// entries after the last recorded blank are 0.
struct SpacePositions {
  std::array<std::int16_t, kMaxSpacePositions + 1> entries{};
  std::int16_t operator[](int index) const { return entries[index]; }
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

// The blanks a track point's parsing reads: the first six.
inline constexpr int kTrackPointSpaces = 6;

// Records the first `wanted` (1 to 15) blanks of the line; the last column
// is never examined.   ScanSpaces("a b c d", spaces, 2) -> 2 4
void ScanSpaces(std::string_view line, SpacePositions& spaces, int wanted = kMaxSpacePositions);
// The record of a line that begins "T  ", "W  " (outside and inside a route
// block) or "R  ", its name or title cut from the line. spaces must have
// been scanned from the same line.
PointRecord ParseTrackPoint(std::string_view line, const SpacePositions& spaces);
PointRecord ParseWaypoint(std::string_view line, const SpacePositions& spaces);
PointRecord ParseRouteWaypoint(std::string_view line, const SpacePositions& spaces);
PointRecord ParseRouteHeader(std::string_view line, const SpacePositions& spaces);

}  // namespace wegplot
