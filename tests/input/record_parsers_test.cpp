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

TEST(ScanSpaces, AgreesWithTheColumnByColumnScanOnEveryMixOfBlanks) {
  // Columns 1 to length - 1 are examined.
  // The column-by-column scan, stopping at `wanted` blanks.
  auto reference = [](const std::string& line, std::size_t wanted) {
    std::vector<int> columns;
    for (std::size_t column = 1; column < line.size() && columns.size() < wanted; ++column) {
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
    ASSERT_EQ(RecordedColumns(line), reference(line, 15));
    for (const int wanted : {1, kTrackPointSpaces}) {
      ASSERT_EQ(RecordedColumns(line, wanted), reference(line, static_cast<std::size_t>(wanted)));
    }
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

#if defined(__SANITIZE_ADDRESS__)
constexpr int kMemoRounds = 200000;
#else
constexpr int kMemoRounds = 1000000;
#endif

// The value's bits, or the failure's code as a NaN-free marker.
std::uint64_t Outcome(const std::function<double()>& read) {
  double value = 0;
  const int code = CodeOf([&] { value = read(); });
  return code != 0 ? static_cast<std::uint64_t>(code) : std::bit_cast<std::uint64_t>(value);
}

// Degree and minute texts as tracks give them, drawn from small pools so
// that they come back, mixed with short texts of any characters the number
// reading treats apart (some fail, some are too long to be kept).
TEST(PositionMemo, GivesWhatPositionFromTextsGivesOverAStreamOfTexts) {
  std::mt19937_64 random(9);
  std::vector<std::string> degrees;
  std::vector<std::string> minutes;
  for (int i = 0; i < 400; ++i) {
    std::string d = std::to_string(random() % 181);
    if (random() % 2) d.insert(0, 3 - d.size(), '0');
    degrees.push_back(d);
  }
  for (int i = 0; i < 3000; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "%06.3f", static_cast<double>(random() % 60000) / 1000.0);
    minutes.push_back(text);
  }
  const std::string alphabet("0123456789.-+ED%&H \0\t5", 22);
  auto junk = [&] {
    std::string text(random() % 10, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  PositionMemo memo;
  for (int i = 0; i < kMemoRounds; ++i) {
    const std::string d = random() % 8 == 0 ? junk() : degrees[random() % degrees.size()];
    const std::string m = random() % 8 == 0 ? junk() : minutes[random() % minutes.size()];
    const bool negate = random() % 2 == 0;
    SCOPED_TRACE(::testing::PrintToString(d) + " " + ::testing::PrintToString(m));
    ASSERT_EQ(Outcome([&] { return memo.FromTexts(d, m, negate); }),
              Outcome([&] { return PositionFromTexts(d, m, negate); }));
  }
}

// Text pairs that share a slot, one of them failing, and texts that differ
// only by a trailing NUL: each gives its own value, a failure keeps nothing.
TEST(PositionMemo, TextsSharingASlotKeepTheirOwnValues) {
  struct Pair {
    std::string degrees;
    std::string minutes;
  };
  auto slot_of = [](const Pair& pair) {
    std::uint64_t d = 0;
    std::uint64_t m = 0;
    EXPECT_TRUE(PositionMemo::Pack(pair.degrees, d) && PositionMemo::Pack(pair.minutes, m));
    return PositionMemo::SlotOf(d, m);
  };
  const Pair seeds[] = {{"47", "14.983"}, {"1", std::string("5\0", 2)}, {"1", "5"}, {"5.5%", "1"}};
  std::mt19937_64 random(2);
  for (const Pair& seed : seeds) {
    SCOPED_TRACE(seed.degrees + " " + seed.minutes);
    std::vector<Pair> sharing = {seed};
    // Four that read, then one that fails (a type mismatch).
    while (sharing.size() < 6) {
      char text[8];
      std::snprintf(text, sizeof text, "%06.3f", static_cast<double>(random() % 60000) / 1000.0);
      const Pair candidate{sharing.size() < 5 ? std::to_string(random() % 181) : "5.5%", text};
      if (slot_of(candidate) == slot_of(seed)) sharing.push_back(candidate);
    }
    PositionMemo memo;
    for (int i = 0; i < 300; ++i) {
      const Pair& pair = sharing[random() % sharing.size()];
      const bool negate = random() % 2 == 0;
      ASSERT_EQ(Outcome([&] { return memo.FromTexts(pair.degrees, pair.minutes, negate); }),
                Outcome([&] { return PositionFromTexts(pair.degrees, pair.minutes, negate); }));
    }
  }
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
  if (parser == Parser::kTrack) {
    // Through memos, read and then kept: the same record or failure.
    PositionMemo latitudes;
    PositionMemo longitudes;
    for (int round = 0; round < 2; ++round) {
      PointRecord memoized;
      EXPECT_EQ(CodeOf([&] { memoized = ParseTrackPoint(line, spaces, latitudes, longitudes); }),
                parsed.code);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(memoized.latitude),
                std::bit_cast<std::uint64_t>(parsed.record.latitude));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(memoized.longitude),
                std::bit_cast<std::uint64_t>(parsed.record.longitude));
    }
  }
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

// Track point lines in the receivers' columns and near them (blanks moved,
// added or taken away, cut at every length around column 26, any letters,
// texts that fail): wherever the fixed-column reading takes a line, it gives
// what the blank scan and the general parsing give, value bits and failure
// alike; and it takes every line in those columns.
TEST(ParseTrackPointInFixedColumns, GivesWhatTheBlankScanGives) {
  std::mt19937_64 random(26);
  const std::string alphabet("0123456789 .NSEWD-+T\t\0x", 24);
  PositionMemo latitudes;
  PositionMemo longitudes;
  PositionMemo scanned_latitudes;
  PositionMemo scanned_longitudes;
  int taken = 0;
  for (int i = 0; i < 300000; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "T  %c%02d %06.3f %c%03d %06.3f 2026-06-14 00:00:%02d",
                  "NS"[random() % 2], static_cast<int>(random() % 91),
                  static_cast<double>(random() % 60000) / 1000.0, "EW"[random() % 2],
                  static_cast<int>(random() % 181), static_cast<double>(random() % 60000) / 1000.0,
                  static_cast<int>(random() % 60));
    std::string line = text;
    const bool canonical = random() % 3 == 0;
    if (!canonical) {
      for (int m = static_cast<int>(random() % 3); m >= 0; --m) {
        const std::size_t at = random() % std::min<std::size_t>(30, line.size());
        switch (random() % 4) {
          case 0: line.insert(at, 1, alphabet[random() % alphabet.size()]); break;
          case 1: line[at] = alphabet[random() % alphabet.size()]; break;
          case 2: line.erase(at, 1); break;
          default: line.resize(24 + random() % 6); break;
        }
      }
    }
    PointRecord fast;
    PositionHashes hashes;
    std::uint64_t fast_bits[2] = {};
    bool took = false;
    const int fast_code = CodeOf([&] {
      took = ParseTrackPointInFixedColumns(line, latitudes, longitudes, fast, hashes);
      fast_bits[0] = std::bit_cast<std::uint64_t>(fast.latitude);
      fast_bits[1] = std::bit_cast<std::uint64_t>(fast.longitude);
    });
    if (canonical) {
      ASSERT_TRUE(took) << line;
    }
    if (!took && fast_code == 0) continue;
    ++taken;
    std::uint64_t scanned_bits[2] = {};
    const int scanned_code = CodeOf([&] {
      SpacePositions spaces;
      ScanSpaces(line, spaces, kTrackPointSpaces);
      const PointRecord scanned = ParseTrackPoint(line, spaces, scanned_latitudes, scanned_longitudes);
      EXPECT_EQ(scanned.kind, RecordKind::kTrackPoint);
      scanned_bits[0] = std::bit_cast<std::uint64_t>(scanned.latitude);
      scanned_bits[1] = std::bit_cast<std::uint64_t>(scanned.longitude);
    });
    ASSERT_EQ(fast_code, scanned_code) << ::testing::PrintToString(line);
    if (fast_code == 0) {
      ASSERT_EQ(fast.kind, RecordKind::kTrackPoint);
      ASSERT_EQ(fast_bits[0], scanned_bits[0]) << ::testing::PrintToString(line);
      ASSERT_EQ(fast_bits[1], scanned_bits[1]) << ::testing::PrintToString(line);
    }
  }
  EXPECT_GT(taken, 100000);
}

// Asking ahead reads only the bytes given (each an exactly sized heap copy,
// which the address sanitizer watches), changes no value the memos give,
// and gives the hashes the parsing of the line gives: those of its texts,
// which differ with the texts.
TEST(ParseTrackPointInFixedColumns, AskingAheadReadsOnlyWhatItIsGivenAndChangesNothing) {
  const std::string line = "T  N47 14.983 E008 32.995 2026-06-14 00:00:00 ele 400";
  PositionMemo latitudes;
  PositionMemo longitudes;
  PositionHashes ahead;
  for (std::size_t length = 0; length <= line.size(); ++length) {
    const std::unique_ptr<char[]> copy(new char[length]);
    std::memcpy(copy.get(), line.data(), length);
    EXPECT_EQ(PrefetchTrackPointInFixedColumns(std::string_view(copy.get(), length), latitudes,
                                               longitudes, ahead),
              length >= 27);
  }
  PointRecord record;
  PositionHashes hashes;
  ASSERT_TRUE(ParseTrackPointInFixedColumns(line, latitudes, longitudes, record, hashes));
  EXPECT_EQ(record.latitude, PositionFromTexts("47", "14.983", false));
  EXPECT_EQ(record.longitude, PositionFromTexts("008", "32.995", false));
  EXPECT_EQ(hashes.latitude, ahead.latitude);
  EXPECT_EQ(hashes.longitude, ahead.longitude);
  EXPECT_NE(hashes.latitude, hashes.longitude);
  PositionHashes other;
  ASSERT_TRUE(ParseTrackPointInFixedColumns("T  N47 14.984 E008 32.995 x", latitudes, longitudes,
                                            record, other));
  EXPECT_NE(other.latitude, hashes.latitude);
  EXPECT_EQ(other.longitude, hashes.longitude);
}

}  // namespace
}  // namespace wegplot
