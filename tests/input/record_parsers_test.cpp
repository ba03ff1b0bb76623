#include "input/record_parsers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::ReadFile;
using testing::ScratchDir;

constexpr const char* kPointFile = "POINTS.TXT";


std::vector<int> RecordedColumns(std::string_view line) {
  SpacePositions spaces;
  spaces.entries.fill(-1);  // ScanSpaces must clear what it does not set
  ScanSpaces(line, spaces);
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

TEST(ScanSpaces, AgreesWithTheColumnByColumnScanOnEveryMixOfBlanks) {
  // The column-by-column scan: examine columns 1 to length - 1, stop at 15.
  auto reference = [](const std::string& line) {
    std::vector<int> columns;
    for (std::size_t column = 1; column < line.size() && columns.size() < 15; ++column) {
      if (line[column - 1] == ' ') columns.push_back(static_cast<int>(column));
    }
    return columns;
  };
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 5000; ++round) {
    std::string line(2 + next() % 60, 'x');
    const std::uint32_t density = next() % 4;  // from few blanks to mostly blanks
    for (char& c : line) {
      if (next() % 4 <= density) c = ' ';
    }
    SCOPED_TRACE("\"" + line + "\"");
    ASSERT_EQ(RecordedColumns(line), reference(line));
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

// A parser run against a fresh point file, counters and extents.
struct ParseRun {
  ScratchDir dir;
  Counters counters;
  Extents extents;
  std::string written;
  int code = 0;
};

enum class Parser { kTrack, kWaypoint, kRouteWaypoint, kRouteHeader };

void Parse(Parser parser, std::string_view line, ParseRun& run) {
  OutputFile file(kPointFile);
  ParseTarget target{file, run.counters, run.extents};
  SpacePositions spaces;
  ScanSpaces(line, spaces);
  run.code = CodeOf([&] {
    switch (parser) {
      case Parser::kTrack: ParseTrackPoint(line, spaces, target); break;
      case Parser::kWaypoint: ParseWaypoint(line, spaces, target); break;
      case Parser::kRouteWaypoint: ParseRouteWaypoint(line, spaces, target); break;
      case Parser::kRouteHeader: ParseRouteHeader(line, spaces, target); break;
    }
  });
  file.Close();
  run.written = ReadFile(kPointFile);
}

struct ParseCase {
  const char* line;
  const char* record;  // the exact bytes of the point file
  double latitude;
  double longitude;
};

TEST(ParseTrackPoint, WritesCountsAndFoldsEachValidLine) {
  const ParseCase cases[] = {
      {"T  S12 34.500 W045 06.000 x", "T,-12.575 ,-45.1 \r\n", -12.575, -45.1},
      {"T  s12 34.500 w045 06.000 x", "T, 12.575 , 45.1 \r\n", 12.575, 45.1},
      {"T  N36 12.000 E115 18.000 2011-09-26 00:00:00", "T, 36.2 , 115.3 \r\n", 36.2, 115.3},
      // Column 5 blank: empty degrees read as 0.
      {"T  N 30.000 E010 00.000 x", "T, .5 , 10 \r\n", 0.5, 10},
      // Not a number: 0; blanks beyond the fifteenth do not matter.
      {"T  Nxx 30.000 E002 00.000 a b c d e f g h i j k l", "T, .5 , 2 \r\n", 0.5, 2},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line);
    ParseRun run;
    Parse(Parser::kTrack, c.line, run);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.written, c.record);
    EXPECT_EQ(run.counters.tracks, 1);
    EXPECT_EQ(run.counters.waypoints + run.counters.routes + run.counters.comments, 0);
    EXPECT_EQ(run.extents.min_latitude, c.latitude);
    EXPECT_EQ(run.extents.max_latitude, c.latitude);
    EXPECT_EQ(run.extents.min_longitude, c.longitude);
    EXPECT_EQ(run.extents.max_longitude, c.longitude);
  }
}

TEST(ParseWaypoint, CutsTheNameAndFindsTheLatitudeFromColumnTwelve) {
  const ParseCase cases[] = {
      {"W  RIVER  N40 15.000 W075 30.000 x", "W, 40.25 ,-75.5 ,RIVER\r\n", 40.25, -75.5},
      {"W         S40 15.000 E075 30.000 x", "W,-40.25 , 75.5 ,\r\n", -40.25, 75.5},
      {"W  A B    N01 30.000 E002 00.000 x", "W, 1.5 , 2 ,A B\r\n", 1.5, 2},
      // Column 10 is not read; a full name keeps all six characters.
      {"W  ABCDEFXN01 30.000 E002 00.000 x", "W, 1.5 , 2 ,ABCDEF\r\n", 1.5, 2},
      // Three-digit latitude degrees are still cut up to the first blank.
      {"W  P      N123 00.000 E002 00.000 x", "W, 123 , 2 ,P\r\n", 123, 2},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line);
    ParseRun run;
    Parse(Parser::kWaypoint, c.line, run);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.written, c.record);
    EXPECT_EQ(run.counters.waypoints, 1);
    EXPECT_EQ(run.counters.tracks + run.counters.routes, 0);
    EXPECT_EQ(run.extents.min_latitude, c.latitude);
    EXPECT_EQ(run.extents.max_longitude, c.longitude);
  }
}

TEST(ParseRouteWaypoint, IsTheWaypointLayoutWithAnRRecordAndTheRouteCount) {
  ParseRun run;
  Parse(Parser::kRouteWaypoint, "W  RIVER  N40 15.000 W075 30.000 x", run);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.written, "R, 40.25 ,-75.5 ,RIVER\r\n");
  EXPECT_EQ(run.counters.routes, 1);
  EXPECT_EQ(run.counters.waypoints, 0);
  EXPECT_EQ(run.extents.min_latitude, 40.25);
  EXPECT_EQ(run.extents.min_longitude, -75.5);
}

TEST(ParseRouteHeader, TakesNumberAndTitleAndTouchesNoCountOrExtents) {
  struct Case {
    const char* line;
    const char* record;
  };
  const Case cases[] = {
      {"R  03 LAKE LOOP", "Title,LAKE LOOP, 3 \r\n"},
      {"R  3 XLAKE", "Title,LAKE, 3 \r\n"},  // one digit: column 6 is lost
      {"R  21 ________________", "Title,<No Title>, 21 \r\n"},
      {"R  21 _______________", "Title,_______________, 21 \r\n"},
      {"R  21 _________________", "Title,_________________, 21 \r\n"},
      {"R  1 2", "Title,No Title, 1 \r\n"},  // six characters
      {"R  03 X", "Title,X, 3 \r\n"},        // seven
      {"R  -5 X", "Title,X,-5 \r\n"},
      {"R  3.4E38 X", "Title,E38 X, 3.4E+38 \r\n"},  // still a single; title from 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ParseRun run;
    Parse(Parser::kRouteHeader, c.line, run);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.written, c.record);
    EXPECT_EQ(run.counters.tracks + run.counters.waypoints + run.counters.routes, 0);
    EXPECT_EQ(run.extents.min_latitude, 0.0);
    EXPECT_EQ(run.extents.max_longitude, 0.0);
  }
}

TEST(Parsers, MalformedLinesFailBeforeAnythingIsCountedWrittenOrFolded) {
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
    ParseRun run;
    Parse(c.parser, c.line, run);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.written, "");
    EXPECT_EQ(run.counters.tracks + run.counters.waypoints + run.counters.routes, 0);
    EXPECT_EQ(run.extents.min_latitude, 0.0);
    EXPECT_EQ(run.extents.max_latitude, 0.0);
    EXPECT_EQ(run.extents.min_longitude, 0.0);
    EXPECT_EQ(run.extents.max_longitude, 0.0);
  }
}

TEST(Parsers, AFailingWriteComesAfterTheWaypointCountsButBeforeTheTrackCount) {
  // The point file is the full device: the record that fills the 512-byte
  // buffer fails to reach the disk.
  struct Case {
    Parser parser;
    const char* line;
    std::int64_t Counters::*counter;
    std::int64_t expected;
  };
  const Case cases[] = {
      {Parser::kTrack, "T  N01 00.000 E002 00.000 x", &Counters::tracks, 0},
      {Parser::kWaypoint, "W  RIVER  N40 15.000 W075 30.000 x", &Counters::waypoints, 1},
      {Parser::kRouteWaypoint, "W  RIVER  N40 15.000 W075 30.000 x", &Counters::routes, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScratchDir dir;
    ASSERT_EQ(::symlink("/dev/full", kPointFile), 0);
    OutputFile file(kPointFile);
    file.Write(std::string(OutputFile::kBufferSize - 4, 'x'));
    Counters counters;
    Extents extents;
    ParseTarget target{file, counters, extents};
    SpacePositions spaces;
    ScanSpaces(c.line, spaces);
    const int code = CodeOf([&] {
      if (c.parser == Parser::kTrack) ParseTrackPoint(c.line, spaces, target);
      if (c.parser == Parser::kWaypoint) ParseWaypoint(c.line, spaces, target);
      if (c.parser == Parser::kRouteWaypoint) ParseRouteWaypoint(c.line, spaces, target);
    });
    EXPECT_EQ(code, kDiskFull);
    EXPECT_EQ(counters.*c.counter, c.expected);
    EXPECT_EQ(extents.max_latitude, 0.0);
  }
}

}  // namespace
}  // namespace wegplot
