/*
 * Checks the exact text of the lines built for waypoints, tracks, route headers and comments, and
 * of the free text that ends a point line. Coordinates are first read from decimal degrees and
 * then printed as a hemisphere letter, degrees and minutes. One string is reused for call after
 * call, and each result must be the new line alone. No line may exceed kMaxLineLength.
 */
#include "gpx/weg_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/field_input.h"

namespace wegplot::gpx {
namespace {

// The decimals apply to the minutes and should match those given to the line function, as in the
// six-decimal case below.
Coordinate At(std::string_view text, CoordinateAxis axis, int decimals = 3) {
  Coordinate c;
  EXPECT_EQ(ReadCoordinate(text, axis, decimals, c), CoordinateCheck::kValid) << text;
  return c;
}

// 40.25 degrees is N40 15.000, as 0.25 * 60 = 15, and -75.5 is W075 30.000.
const Coordinate kRiverLat = At("40.25", CoordinateAxis::kLatitude);
const Coordinate kRiverLon = At("-75.5", CoordinateAxis::kLongitude);

TEST(WegLines, PointLinesKeepTheirColumns) {
  std::string line;
  // The name is padded to six columns and one blank follows, so the coordinates start in the same
  // column for "RIVER", "Strass" and an empty name. An empty rest is written as "-".
  AppendWaypointLine(line, "RIVER", kRiverLat, kRiverLon, 3, "river crossing");
  EXPECT_EQ(line, "W  RIVER  N40 15.000 W075 30.000 river crossing");
  AppendWaypointLine(line, "Strass", kRiverLat, kRiverLon, 3, "Strasse");
  EXPECT_EQ(line, "W  Strass N40 15.000 W075 30.000 Strasse");
  AppendWaypointLine(line, "", kRiverLat, kRiverLon, 3, "");
  EXPECT_EQ(line, "W         N40 15.000 W075 30.000 -");
  AppendTrackLine(line, At("36.2", CoordinateAxis::kLatitude),
                  At("-115.3", CoordinateAxis::kLongitude), 3, "");
  EXPECT_EQ(line, "T  N36 12.000 W115 18.000 -");
  AppendTrackLine(line, At("36.2", CoordinateAxis::kLatitude, 6),
                  At("-115.3", CoordinateAxis::kLongitude, 6), 6, "x");
  EXPECT_EQ(line, "T  N36 12.000000 W115 18.000000 x");
}

TEST(WegLines, ALongRestIsCutToTheLongestLineWithoutAFinalBlank) {
  const std::string head = "T  N40 15.000 W075 30.000 ";
  std::string rest(kMaxLineLength, 'x');
  std::string line;
  AppendTrackLine(line, kRiverLat, kRiverLon, 3, rest);
  // The head takes 26 characters, and the rest gets what remains of kMaxLineLength.
  EXPECT_EQ(line, head + rest.substr(0, kMaxLineLength - head.size()));
  // A cut that ends on a blank drops it: a route block would drop it too.
  rest[kMaxLineLength - head.size() - 1] = ' ';
  AppendTrackLine(line, kRiverLat, kRiverLon, 3, rest);
  EXPECT_EQ(line.size(), kMaxLineLength - 1);
  EXPECT_EQ(line.back(), 'x');
}

TEST(WegLines, RouteHeadersHaveAtLeastTwoDigitsAndATitle) {
  struct Case {
    int number;
    const char* title;
    const char* line;
  };
  // The number is padded to two digits but not cut, so 123 keeps all three. An empty or blank
  // title becomes a row of underscores.
  const Case cases[] = {
      {5, "LAKE LOOP", "R  05 LAKE LOOP"}, {12, "X", "R  12 X"},     {123, "X", "R  123 X"},
      {7, "", "R  07 ________________"},   {9, "   ", "R  09 ________________"},
  };
  std::string line;
  for (const Case& c : cases) {
    AppendRouteHeaderLine(line, c.number, c.title);
    EXPECT_EQ(line, c.line);
  }
}

TEST(WegLines, RestHoldsTimeElevationAndTexts) {
  struct Case {
    RestTexts texts;
    const char* rest;
  };
  // The T of the time becomes a blank and a final Z is dropped, but another offset such as +02:00
  // stays. Texts are trimmed before they are compared, so "5066" and " 5066" count as one, and a
  // repeat is left out even when another text stands between, as in A, B, A. With nothing left the
  // rest is "-".
  const Case cases[] = {
      {{"2026-06-14T08:00:00Z", "1234.5", "", "", ""}, "2026-06-14 08:00:00 ele 1234.5"},
      {{"2026-06-14T08:00:00.25+02:00", "", "", "", ""}, "2026-06-14 08:00:00.25+02:00"},
      {{" 2026-06-14T08:00:00Z ", " ", "", "", ""}, "2026-06-14 08:00:00"},
      {{"", "", "Lake Tahoe", "desc", "desc"}, "Lake Tahoe desc"},
      {{"", "", "5066", " 5066", "5066 "}, "5066"},
      {{"", "", "A", "B", "A"}, "A B"},
      {{"", "", "  Lake ", " a, b ", "note"}, "Lake a, b note"},
      {{"", "", "", "", ""}, "-"},
      {{"  ", "", "   ", "", ""}, "-"},
  };
  std::string rest;
  for (const Case& c : cases) {
    PointRest(c.texts, rest);
    EXPECT_EQ(rest, c.rest);
  }
}

TEST(WegLines, CommentLinesAreCut) {
  std::string line;
  AppendCommentLine(line, "Track: ", "Day 1");
  EXPECT_EQ(line, "Track: Day 1");
  // The prefix counts towards the limit, so the text loses seven characters here.
  AppendCommentLine(line, "Track: ", std::string(kMaxLineLength, 'x'));
  EXPECT_EQ(line.size(), kMaxLineLength);
}

}  // namespace
}  // namespace wegplot::gpx
