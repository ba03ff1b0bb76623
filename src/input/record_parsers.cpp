#include "input/record_parsers.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "input/point_file.h"
#include "platform/failure.h"
#include "textio/read_number.h"

namespace wegplot {

namespace {

// Waypoint lines: the latitude degrees start at column 12 and run to the
// first recorded blank at column 12 or beyond.
constexpr int kWaypointLatitudeColumn = 12;
constexpr int kWaypointHemisphereColumn = 11;
constexpr int kWaypointNameColumn = 4;
constexpr int kWaypointNameLength = 6;
constexpr int kTrackHemisphereColumn = 4;
constexpr int kTrackDegreesColumn = 5;
constexpr int kRouteTitleColumn = 7;

constexpr std::string_view kUnnamedRouteTitle = "________________";  // 16 underscores
constexpr std::string_view kUnnamedRouteReplacement = "<No Title>";
constexpr std::string_view kShortHeaderTitle = "No Title";

// Smallest magnitudes that round to infinity when stored: halfway between
// the largest finite value and the next power of two (a tie goes to the
// even neighbour, which is the infinity).
const long double kDoubleOverflowBound =
    static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, DBL_MAX_EXP - DBL_MANT_DIG - 1);
const double kSingleOverflowBound =
    static_cast<double>(FLT_MAX) + std::ldexp(1.0, FLT_MAX_EXP - FLT_MANT_DIG - 1);

// Entry `index` of the table, 0 beyond it, so a missing blank reads as 0
// and fails through the negative length it produces.
int Entry(const SpacePositions& spaces, int index) {
  return index >= 1 && index <= kMaxSpacePositions ? spaces[index] : 0;
}

// The character at 1-based `column`, or 0 outside the line.
char CharAt(std::string_view line, int column) {
  return column >= 1 && static_cast<std::size_t>(column) <= line.size() ? line[column - 1] : '\0';
}

struct Position {
  double latitude;
  double longitude;
};

// The coordinate fields of a waypoint or route waypoint line, and its
// name, cut in the order the record is built; fails before anything is
// counted or written.
Position ParseWaypointFields(std::string_view line, const SpacePositions& spaces,
                             std::string_view& name) {
  int k = 0;
  for (int i = 1; i <= kMaxSpacePositions; ++i) {
    if (spaces[i] >= kWaypointLatitudeColumn) {
      k = i;
      break;
    }
  }
  if (k == 0) Raise(kIllegalFunctionCall);
  const int ek = Entry(spaces, k);
  const int ek1 = Entry(spaces, k + 1);
  const int ek2 = Entry(spaces, k + 2);
  const int ek3 = Entry(spaces, k + 3);

  Position p;
  std::string_view degrees = CutText(line, kWaypointLatitudeColumn, ek - kWaypointLatitudeColumn);
  std::string_view minutes = CutText(line, ek + 1, ek1 - ek - 1);
  p.latitude = PositionFromTexts(degrees, minutes, CharAt(line, kWaypointHemisphereColumn) == 'S');
  degrees = CutText(line, ek1 + 2, ek2 - ek1 - 2);
  minutes = CutText(line, ek2 + 1, ek3 - ek2 - 1);
  p.longitude = PositionFromTexts(degrees, minutes, CharAt(line, ek1 + 1) == 'W');

  name = CutText(line, kWaypointNameColumn, kWaypointNameLength);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return p;
}

}  // namespace

std::string_view CutText(std::string_view line, int column, int length) {
  if (column < 1 || length < 0) Raise(kIllegalFunctionCall);
  const std::size_t start = static_cast<std::size_t>(column) - 1;
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(length));
}

double PositionFromTexts(std::string_view degrees, std::string_view minutes, bool negate) {
  const long double sum = static_cast<long double>(ReadNumber(degrees)) +
                          static_cast<long double>(ReadNumber(minutes)) / 60.0L;
  if (std::fabs(sum) >= kDoubleOverflowBound) Raise(kOverflow);
  const double value = static_cast<double>(sum);
  return negate ? -value : value;
}

void ScanSpaces(std::string_view line, SpacePositions& spaces) {
  spaces.entries.fill(0);
  // The last column of the line is never examined, so a trailing blank is
  // not recorded.
  const std::size_t last = line.empty() ? 0 : line.size() - 1;
  int count = 0;
  std::size_t i = 0;
  // Eight columns at a time: a word whose blank bytes have their top bit
  // set (exact, no false hits), then one entry per set bit.
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  for (; i + 8 <= last; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + i, sizeof word);
    const std::uint64_t x = word ^ kBlanks;
    std::uint64_t hits = ~(((x & kLow7) + kLow7) | x | kLow7);
    while (hits != 0) {
      const std::size_t column = i + static_cast<std::size_t>(std::countr_zero(hits) / 8) + 1;
      spaces.entries[++count] = static_cast<std::int16_t>(column);
      if (count == kMaxSpacePositions) return;
      hits &= hits - 1;
    }
  }
  for (; i < last; ++i) {
    if (line[i] != ' ') continue;
    spaces.entries[++count] = static_cast<std::int16_t>(i + 1);
    if (count == kMaxSpacePositions) return;
  }
}

void ParseTrackPoint(std::string_view line, const SpacePositions& spaces, ParseTarget& target) {
  const int e3 = spaces[3];
  const int e4 = spaces[4];
  const int e5 = spaces[5];
  const int e6 = spaces[6];

  std::string_view degrees = CutText(line, kTrackDegreesColumn, e3 - kTrackDegreesColumn);
  std::string_view minutes = CutText(line, e3 + 1, e4 - e3 - 1);
  const double latitude =
      PositionFromTexts(degrees, minutes, CharAt(line, kTrackHemisphereColumn) == 'S');
  degrees = CutText(line, e4 + 2, e5 - e4 - 2);
  minutes = CutText(line, e5 + 1, e6 - e5 - 1);
  const double longitude = PositionFromTexts(degrees, minutes, CharAt(line, e4 + 1) == 'W');

  WriteTrackRecord(target.point_file, latitude, longitude);
  ++target.counters.tracks;
  UpdateExtents(target.extents, latitude, longitude);
}

namespace {

// Both kinds of waypoint line: counted (before the record is written), then
// written with their tag and folded into the extents.
void ParseAnyWaypoint(std::string_view line, const SpacePositions& spaces, ParseTarget& target,
                      std::int64_t& counter, char tag) {
  std::string_view name;
  const Position p = ParseWaypointFields(line, spaces, name);
  ++counter;
  WriteWaypointRecord(target.point_file, tag, p.latitude, p.longitude, name);
  UpdateExtents(target.extents, p.latitude, p.longitude);
}

}  // namespace

void ParseWaypoint(std::string_view line, const SpacePositions& spaces, ParseTarget& target) {
  ParseAnyWaypoint(line, spaces, target, target.counters.waypoints, 'W');
}

void ParseRouteWaypoint(std::string_view line, const SpacePositions& spaces, ParseTarget& target) {
  ParseAnyWaypoint(line, spaces, target, target.counters.routes, 'R');
}

void ParseRouteHeader(std::string_view line, const SpacePositions& spaces, ParseTarget& target) {
  const int e2 = spaces[2];
  const int e3 = spaces[3];
  const double number = ReadNumber(CutText(line, e2 + 1, e3 - e2 - 1));
  if (std::fabs(number) >= kSingleOverflowBound) Raise(kOverflow);
  const float route_number = static_cast<float>(number);

  std::string_view title = kShortHeaderTitle;
  if (line.size() >= static_cast<std::size_t>(kRouteTitleColumn)) {
    title = line.substr(kRouteTitleColumn - 1);
    if (title == kUnnamedRouteTitle) title = kUnnamedRouteReplacement;
  }
  WriteTitleRecord(target.point_file, title, route_number);
}

}  // namespace wegplot
