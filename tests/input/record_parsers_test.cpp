#include "input/record_parsers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/failure_code.h"

namespace wegplot {
namespace {

using testing::CodeOf;

std::vector<int> RecordedColumns(std::string_view line, int wanted = kMaxSpacePositions) {
  SpacePositions spaces;
  spaces.entries.fill(-1);  // ScanSpaces must clear what it does not set
  ScanSpaces(line, spaces, wanted);
  std::vector<int> columns;
  for (int i = 1; i <= kMaxSpacePositions; ++i) {
    if (spaces[i] != 0) columns.push_back(spaces[i]);
  }
  return columns;
}

TEST(CutText, CutsByColumnAndLengthAndFailsOnBadArguments) {
  struct Case {
    const char* line;
    int column;
    int length;
    const char* text;  // nullptr: fails with 5
  };
  const Case cases[] = {
      {"T  S12 34.500", 5, 2, "12"},
      {"ABC", 1, 3, "ABC"},
      {"ABC", 3, 9, "C"},     // cut at the end of the line
      {"ABC", 4, 1, ""},      // just beyond the end
      {"ABC", 99, 2, ""},
      {"ABC", 2, 0, ""},
      {"", 1, 5, ""},
      {"ABC", 1, -1, nullptr},
      {"ABC", 0, 1, nullptr},
      {"ABC", 99, -1, nullptr},  // a negative length fails even beyond the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.column) + "," +
                 std::to_string(c.length));
    if (c.text == nullptr) {
      EXPECT_EQ(CodeOf([&] { CutText(c.line, c.column, c.length); }), kIllegalFunctionCall);
    } else {
      EXPECT_EQ(CutText(c.line, c.column, c.length), c.text);
    }
  }
}

TEST(ScanSpaces, RecordsTheFirstFifteenBlanksButNeverTheLastColumn) {
  struct Case {
    const char* line;
    std::vector<int> columns;
  };
  const Case cases[] = {
      {"T  S12 34.500 W045 06.000 x", {2, 3, 7, 14, 19, 26}},
      {"W  RIVER  N40 15.000 W075 30.000 x", {2, 3, 9, 10, 14, 21, 26, 33}},
      {"R  03 LAKE LOOP", {2, 3, 6, 11}},
      {"T  N01 00.000 E002 00.000 ", {2, 3, 7, 14, 19}},  // trailing blank not recorded
      {"A\tB C", {4}},                                     // a TAB is not a blank
      {"ABC", {}},
      {"A  ", {2}},
      {"a b c d e f g h i j k l m n o p q r", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}},
      {"                    ", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"abcdefg  ", {8}},
      {"abcdefghijklmno  ", {16}},
      {"abcdefgh x", {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RecordedColumns(c.line), c.columns);
  }
}

TEST(PositionFromTexts, RoundsTheExtendedSumOnceAndNegatesAfterwards) {
  // Summed in double, 1 + 22.542/60 would give 1.3757000000000001 and
  // 1 + 7.503/60 would give 1.1250500000000001 (one bit above the nearest
  // doubles 1.3757 and 1.12505).
  EXPECT_EQ(PositionFromTexts("1", "22.542", false), 1.3757);
  EXPECT_EQ(PositionFromTexts("1", "7.503", false), 1.12505);
  EXPECT_EQ(PositionFromTexts("1", "22.542", true), -1.3757);
  EXPECT_EQ(PositionFromTexts("12", "34.500", true), -12.575);
  EXPECT_EQ(PositionFromTexts("", "30", false), 0.5);     // empty text reads as 0
  EXPECT_EQ(PositionFromTexts("x7", "abc", false), 0.0);  // not a number: 0
}

// Degrees and minutes are read within the 255-character window of the
// number reading, however clean their digits.
TEST(PositionFromTexts, ReadsOnlyTheFirst255CharactersOfEachText) {
  EXPECT_EQ(PositionFromTexts(std::string(300, '0') + "36", "30", false), 0.5);
  EXPECT_EQ(PositionFromTexts(std::string(253, '0') + "36", "30", false), 36.5);
  EXPECT_EQ(PositionFromTexts("36", std::string(254, '0') + "30", false), 36.05);
}

TEST(PositionFromTexts, FailsWithOverflowOnlyWhenTheStoredDoubleWouldBeInfinite) {
  // Half an ulp of DBL_MAX is about 1e292: adding 1e290/60 still rounds to
  // DBL_MAX, adding 1e296/60 does not.
  EXPECT_EQ(PositionFromTexts("1.7976931348623157D308", "1D290", false), DBL_MAX);
  EXPECT_EQ(CodeOf([] { PositionFromTexts("1.7976931348623157D308", "1D296", false); }),
            kOverflow);
  EXPECT_EQ(CodeOf([] { PositionFromTexts("-1.7976931348623157D308", "-1D296", true); }),
            kOverflow);
}

enum class Parser { kTrack, kWaypoint, kRouteWaypoint, kRouteHeader };

// The record a parser gives for the line, or the code it fails with.
struct Parsed {
  PointRecord record;
  std::string text;  // record.text, kept past the line
  int code = 0;
};

Parsed Parse(Parser parser, std::string_view line) {
  SpacePositions spaces;
  ScanSpaces(line, spaces);
  Parsed parsed;
  parsed.code = CodeOf([&] {
    switch (parser) {
      case Parser::kTrack: parsed.record = ParseTrackPoint(line, spaces); break;
      case Parser::kWaypoint: parsed.record = ParseWaypoint(line, spaces); break;
      case Parser::kRouteWaypoint: parsed.record = ParseRouteWaypoint(line, spaces); break;
      case Parser::kRouteHeader: parsed.record = ParseRouteHeader(line, spaces); break;
    }
  });
  parsed.text = std::string(parsed.record.text);
  return parsed;
}

struct PositionCase {
  const char* line;
  double latitude;
  double longitude;
  const char* name;  // waypoints only
};

TEST(ParseTrackPoint, CutsTheFieldsBetweenTheBlanks) {
  const PositionCase cases[] = {
      {"T  S12 34.500 W045 06.000 x", -12.575, -45.1, ""},
      {"T  s12 34.500 w045 06.000 x", 12.575, 45.1, ""},
      {"T  N36 12.000 E115 18.000 2011-09-26 00:00:00", 36.2, 115.3, ""},
      // Column 5 blank: empty degrees read as 0.
      {"T  N 30.000 E010 00.000 x", 0.5, 10, ""},
      // Not a number: 0; blanks beyond the fifteenth do not matter.
      {"T  Nxx 30.000 E002 00.000 a b c d e f g h i j k l", 0.5, 2, ""},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.line);
    const Parsed parsed = Parse(Parser::kTrack, c.line);
    EXPECT_EQ(parsed.code, 0);
    EXPECT_EQ(parsed.record.kind, RecordKind::kTrackPoint);
    EXPECT_EQ(parsed.record.latitude, c.latitude);
    EXPECT_EQ(parsed.record.longitude, c.longitude);
    EXPECT_EQ(parsed.text, "");
  }
}

// Parsing reads no blank after the sixth: track lines generated and then
// mutated (blanks added and removed, fields cut) parse to the same record or
// failure from six scanned blanks as from fifteen.
TEST(ParseTrackPoint, ReadsTheSameFromSixBlanksAsFromFifteen) {
  std::uint32_t seed = 4242;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const char mutations[] = {' ', ' ', 'x', '1', '.', '-', 'E'};
  for (int round = 0; round < 3000; ++round) {
    std::string line = "T  N36 12.000 W115 18.000 2026-06-14 12:00:00 ele 412 a b c d e f g h";
    for (std::uint32_t m = next() % 6; m > 0; --m) {
      const std::size_t at = next() % line.size();
      if (next() % 3 == 0) {
        line.erase(at, 1 + next() % 4);
      } else {
        line[at] = mutations[next() % sizeof mutations];
      }
    }
    SCOPED_TRACE("\"" + line + "\"");
    SpacePositions six;
    ScanSpaces(line, six, kTrackPointSpaces);
    const Parsed all = Parse(Parser::kTrack, line);
    PointRecord record;
    ASSERT_EQ(CodeOf([&] { record = ParseTrackPoint(line, six); }), all.code);
    if (all.code == 0) {
      EXPECT_EQ(record.latitude, all.record.latitude);
      EXPECT_EQ(record.longitude, all.record.longitude);
    }
  }
}

TEST(ParseWaypoint, CutsTheNameAndFindsTheLatitudeFromColumnTwelve) {
  const PositionCase cases[] = {
      {"W  RIVER  N40 15.000 W075 30.000 x", 40.25, -75.5, "RIVER"},
      {"W         S40 15.000 E075 30.000 x", -40.25, 75.5, ""},
      {"W  A B    N01 30.000 E002 00.000 x", 1.5, 2, "A B"},
      // Column 10 is not read; a full name keeps all six characters.
      {"W  ABCDEFXN01 30.000 E002 00.000 x", 1.5, 2, "ABCDEF"},
      // Three-digit latitude degrees are still cut up to the first blank.
      {"W  P      N123 00.000 E002 00.000 x", 123, 2, "P"},
      // A leading blank of the name stays.
      {"W   LEAD  N01 30.000 E002 00.000 x", 1.5, 2, " LEAD"},
  };
  for (Parser parser : {Parser::kWaypoint, Parser::kRouteWaypoint}) {
    for (const PositionCase& c : cases) {
      SCOPED_TRACE(c.line);
      const Parsed parsed = Parse(parser, c.line);
      EXPECT_EQ(parsed.code, 0);
      EXPECT_EQ(parsed.record.kind, parser == Parser::kWaypoint ? RecordKind::kWaypoint
                                                                : RecordKind::kRouteWaypoint);
      EXPECT_EQ(parsed.record.latitude, c.latitude);
      EXPECT_EQ(parsed.record.longitude, c.longitude);
      EXPECT_EQ(parsed.text, c.name);
    }
  }
}

TEST(ParseRouteHeader, TakesNumberAndTitle) {
  struct Case {
    const char* line;
    const char* title;
    float number;
  };
  const Case cases[] = {
      {"R  03 LAKE LOOP", "LAKE LOOP", 3},
      {"R  3 XLAKE", "LAKE", 3},  // one digit: column 6 is lost
      {"R  21 ________________", "<No Title>", 21},
      {"R  21 _______________", "_______________", 21},
      {"R  21 _________________", "_________________", 21},
      {"R  1 2", "No Title", 1},  // six characters
      {"R  03 X", "X", 3},        // seven
      {"R  -5 X", "X", -5},
      {"R  .5 X", "X", 0.5f},           // held as a single, not rounded
      {"R  3.4E38 X", "E38 X", 3.4e38f},  // still a single; title from 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Parsed parsed = Parse(Parser::kRouteHeader, c.line);
    EXPECT_EQ(parsed.code, 0);
    EXPECT_EQ(parsed.record.kind, RecordKind::kRouteHeader);
    EXPECT_EQ(parsed.text, c.title);
    EXPECT_EQ(parsed.record.route_number, c.number);
  }
}

TEST(Parsers, MalformedLinesFail) {
  struct Case {
    Parser parser;
    const char* line;
    int code;
  };
  const Case cases[] = {
      {Parser::kTrack, "T  ", kIllegalFunctionCall},
      {Parser::kTrack, "T  N01 00.000 E002 00.000", kIllegalFunctionCall},   // minutes end the line
      {Parser::kTrack, "T  N01 00.000 E002 00.000 ", kIllegalFunctionCall},  // ... with one blank
      {Parser::kTrack, "T   01 00.000 E002 00.000 x", kIllegalFunctionCall},  // e3 = 4
      {Parser::kTrack, "T  N01 00.000  002 00.000 x", kIllegalFunctionCall},  // blank for W/E
      {Parser::kTrack, "T  N01", kIllegalFunctionCall},
      {Parser::kTrack, "T  N5.5% 00.000 E002 00.000 x", kTypeMismatch},
      {Parser::kTrack, "T  N01 00.000 E1D400 00.000 x", kOverflow},
      {Parser::kWaypoint, "W  RIVER  N40", kIllegalFunctionCall},  // no blank from column 12
      {Parser::kWaypoint, "W  RIVER  N40 15.000", kIllegalFunctionCall},
      {Parser::kWaypoint, "W  RIVER  N40 15.000 W075 30.000", kIllegalFunctionCall},
      {Parser::kWaypoint, "W  RIVER  N40 15.000  075 30.000 x", kIllegalFunctionCall},
      {Parser::kWaypoint, "W  RIVER  N40 15.000 W075 30.000 ", kIllegalFunctionCall},
      {Parser::kRouteWaypoint, "W  RIVER  N40 15.000 W075 30.000", kIllegalFunctionCall},
      {Parser::kRouteWaypoint, "W  RIVER", kIllegalFunctionCall},
      {Parser::kRouteHeader, "R  03", kIllegalFunctionCall},
      {Parser::kRouteHeader, "R  12 ", kIllegalFunctionCall},  // last column never recorded
      {Parser::kRouteHeader, "R  1E39 X", kOverflow},          // beyond a single
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Parse(c.parser, c.line).code, c.code);
  }
}

}  // namespace
}  // namespace wegplot
