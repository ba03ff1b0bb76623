#include "input/record_parsers.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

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
// The blank that ends a track point's latitude degrees: the third, as the
// first two follow the T.
constexpr int kTrackDegreesEndEntry = 3;
static_assert(kTrackPointSpaces == kTrackDegreesEndEntry + 3, "the four position blanks");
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

// Where the position fields of a line start: the latitude hemisphere
// letter, the latitude degrees, and the entry of SpacePositions whose blank
// ends the degrees; the next three entries end the other three fields.
struct PositionLayout {
  int hemisphere_column;
  int degrees_column;
  int first_blank;
};

// A record of `kind` with the position of the line: its four fields and
// two hemisphere letters, cut and read in the order they stand. Fails with
// 5 on a missing blank.
//   "T  S12 34.500 W045 06.000 x", {4, 5, 3} -> -12.575, -45.1
// ReadLatitude and ReadLongitude are called as PositionFromTexts is.
template <typename ReadLatitude, typename ReadLongitude>
PointRecord CutPosition(std::string_view line, const SpacePositions& spaces, RecordKind kind,
                        PositionLayout layout, ReadLatitude read_latitude,
                        ReadLongitude read_longitude) {
  const int e0 = Entry(spaces, layout.first_blank);
  const int e1 = Entry(spaces, layout.first_blank + 1);
  const int e2 = Entry(spaces, layout.first_blank + 2);
  const int e3 = Entry(spaces, layout.first_blank + 3);
  PointRecord p;
  p.kind = kind;
  std::string_view degrees = CutText(line, layout.degrees_column, e0 - layout.degrees_column);
  std::string_view minutes = CutText(line, e0 + 1, e1 - e0 - 1);
  p.latitude = read_latitude(degrees, minutes, CharAt(line, layout.hemisphere_column) == 'S');
  degrees = CutText(line, e1 + 2, e2 - e1 - 2);
  minutes = CutText(line, e2 + 1, e3 - e2 - 1);
  p.longitude = read_longitude(degrees, minutes, CharAt(line, e1 + 1) == 'W');
  return p;
}

// A waypoint line of either kind: the position from the first recorded
// blank at column 12 or beyond, then the name.
PointRecord ParseAnyWaypoint(std::string_view line, const SpacePositions& spaces,
                             RecordKind kind) {
  int k = 0;
  for (int i = 1; i <= kMaxSpacePositions; ++i) {
    if (spaces[i] >= kWaypointLatitudeColumn) {
      k = i;
      break;
    }
  }
  if (k == 0) Raise(kIllegalFunctionCall);
  PointRecord record =
      CutPosition(line, spaces, kind, {kWaypointHemisphereColumn, kWaypointLatitudeColumn, k},
                  PositionFromTexts, PositionFromTexts);
  std::string_view name = CutText(line, kWaypointNameColumn, kWaypointNameLength);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  record.text = name;
  return record;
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

void ScanSpaces(std::string_view line, SpacePositions& spaces, int wanted) {
  const int limit = std::clamp(wanted, 1, kMaxSpacePositions);
  spaces.entries.fill(0);
  // The last column of the line is never examined, so a trailing blank is
  // not recorded.
  const std::size_t last = line.empty() ? 0 : line.size() - 1;
  int count = 0;
  for (std::size_t i = 0; i < last; ++i) {
    if (line[i] != ' ') continue;
    spaces.entries[++count] = static_cast<std::int16_t>(i + 1);
    if (count == limit) return;
  }
}

PointRecord ParseTrackPoint(std::string_view line, const SpacePositions& spaces) {
  return CutPosition(line, spaces, RecordKind::kTrackPoint,
                     {kTrackHemisphereColumn, kTrackDegreesColumn, kTrackDegreesEndEntry},
                     PositionFromTexts, PositionFromTexts);
}

PointRecord ParseWaypoint(std::string_view line, const SpacePositions& spaces) {
  return ParseAnyWaypoint(line, spaces, RecordKind::kWaypoint);
}

PointRecord ParseRouteWaypoint(std::string_view line, const SpacePositions& spaces) {
  return ParseAnyWaypoint(line, spaces, RecordKind::kRouteWaypoint);
}

PointRecord ParseRouteHeader(std::string_view line, const SpacePositions& spaces) {
  const int e2 = spaces[2];
  const int e3 = spaces[3];
  const double number = ReadNumber(CutText(line, e2 + 1, e3 - e2 - 1));
  if (std::fabs(number) >= kSingleOverflowBound) Raise(kOverflow);

  PointRecord record;
  record.kind = RecordKind::kRouteHeader;
  record.route_number = static_cast<float>(number);
  record.text = kShortHeaderTitle;
  if (line.size() >= static_cast<std::size_t>(kRouteTitleColumn)) {
    record.text = line.substr(kRouteTitleColumn - 1);
    if (record.text == kUnnamedRouteTitle) record.text = kUnnamedRouteReplacement;
  }
  return record;
}

}  // namespace wegplot
