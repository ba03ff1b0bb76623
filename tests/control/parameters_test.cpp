/*
 * Follows the keyword text from the raw command tail to the Settings. PrepareCommandTail cuts and
 * capitalises it, FindParameter picks out one value, and ReadParameters fills the Settings or
 * hands back a ScaleRangeError. Keywords are looked up in capitals, so raw text has to pass
 * through PrepareCommandTail first; the tests that skip that step write their tails in capitals.
 * An unknown unit, mark or line value leaves the default in place, while a scale out of range is
 * an error.
 */
#include "control/parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/failure.h"
#include "support/failure_code.h"

namespace wegplot {
namespace {

using testing::CodeOf;

// Only leading blanks are dropped: the tab inside and the blank at the end both survive.
TEST(PrepareCommandTail, DropsLeadingBlanksCutsAtCrOrNulAndCapitalises) {
  EXPECT_EQ(PrepareCommandTail("   units=km\tx "), "UNITS=KM\tX ");
  EXPECT_EQ(PrepareCommandTail("scale=5\rline=off"), "SCALE=5");
  // The length is given explicitly because a view made from the bare literal would end at the NUL,
  // and the cut would go untested.
  EXPECT_EQ(PrepareCommandTail(std::string_view("a\0b", 3)), "A");
  EXPECT_EQ(PrepareCommandTail("\xe9t\xe9"), "\xe9T\xe9");  // only a-z change
  EXPECT_EQ(PrepareCommandTail(""), "");
}

// The keyword is found by plain text search, with no regard to word borders, which is why "LINE="
// matches inside "XLINE=OFF". Only a blank ends a value; commas and tabs belong to it.
TEST(FindParameter, FirstOccurrenceAnywhereValueToNextBlank) {
  struct Case {
    const char* tail;
    const char* keyword;
    const char* value;
    // Tells a keyword with an empty value from one that is missing. The difference matters for the
    // scale: without "SCALE=" it stays 1, but an empty "SCALE=" is a range error.
    bool found;
  } cases[] = {
      {"", "UNITS=", "", false},
      {"UNITS=KM SCALE=5", "SCALE=", "5", true},
      {"UNITS=KM,SCALE=5", "UNITS=", "KM,SCALE=5", true},
      {"UNITS=KM,SCALE=5", "SCALE=", "5", true},
      {"XLINE=OFF", "LINE=", "OFF", true},
      {"LINE=ON LINE=OFF", "LINE=", "ON", true},
      {"SCALE=", "SCALE=", "", true},
      {"SCALE= 5", "SCALE=", "", true},
      {"PLOTMODE=A\tB C", "PLOTMODE=", "A\tB", true},
  };
  for (const Case& c : cases) {
    const ParameterValue v = FindParameter(c.tail, c.keyword);
    EXPECT_EQ(v.value, c.value) << c.tail << " / " << c.keyword;
    EXPECT_EQ(v.found, c.found) << c.tail << " / " << c.keyword;
  }
}

// In "UNITS=KM,SCALE=5" the unit value is "KM,SCALE=5", which names no unit, so statute miles
// stay; the search for "SCALE=" still finds its 5 in the same word.
TEST(ReadParameters, KeywordsDefaultsAndExactValues) {
  struct Case {
    const char* raw_tail;
    const char* units_code;
    const char* units_name;
    // Both ends of the range, 0.1 and 1000000, are accepted.
    double scale;
    TrackMark track_mark;
    // Only the exact value OFF turns the lines off; "LINE=NO" leaves them on.
    bool lines;
  } cases[] = {
      {"", "SM", "Statute Miles", 1, TrackMark::kPoint, true},
      {"units=km scale=500 plotmode=circle line=off", "KM", "Kilometers", 500, TrackMark::kCircle,
       false},
      {"UNITS=NM", "NM", "Nautical Miles", 1, TrackMark::kPoint, true},
      {"UNITS=FT PLOTMODE=CROSS", "FT", "Feet", 1, TrackMark::kCross, true},
      {"UNITS=KM,SCALE=5", "SM", "Statute Miles", 5, TrackMark::kPoint, true},
      {"XLINE=OFF", "SM", "Statute Miles", 1, TrackMark::kPoint, false},
      {"LINE=ON LINE=OFF", "SM", "Statute Miles", 1, TrackMark::kPoint, true},
      {"LINE=NO", "SM", "Statute Miles", 1, TrackMark::kPoint, true},
      {"UNITS=OFF", "SM", "Statute Miles", 1, TrackMark::kPoint, true},
      {"PLOTMODE=CROSSES", "SM", "Statute Miles", 1, TrackMark::kPoint, true},
      {"PLOTMODE=POINT", "SM", "Statute Miles", 1, TrackMark::kPoint, true},
      {"SCALE=0.1", "SM", "Statute Miles", 0.1, TrackMark::kPoint, true},
      {"SCALE=1000000", "SM", "Statute Miles", 1000000, TrackMark::kPoint, true},
      {"SCALE=1E6", "SM", "Statute Miles", 1000000, TrackMark::kPoint, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw_tail);
    Settings s;
    ASSERT_EQ(ReadParameters(PrepareCommandTail(c.raw_tail), s), std::nullopt);
    EXPECT_EQ(s.units->keyword, c.units_code);
    EXPECT_EQ(s.units->name, c.units_name);
    EXPECT_EQ(s.scale_denominator, c.scale);
    EXPECT_EQ(s.track_mark, c.track_mark);
    EXPECT_EQ(s.connect_lines, c.lines);
  }
}

TEST(ReadParameters, TheUnitTableHoldsTheExactFactors) {
  struct Case {
    const char* keyword;
    // Compared without tolerance, so a more precise factor, such as 0.621371 for SM, would fail
    // here.
    double factor_per_km;
  } cases[] = {{"KM", 1.0}, {"NM", 0.53961}, {"FT", 3280.8}, {"SM", 0.62137}};
  for (const Case& c : cases) {
    Settings s;
    ASSERT_EQ(ReadParameters(std::string("UNITS=") + c.keyword, s), std::nullopt);
    EXPECT_EQ(s.units->factor_per_km, c.factor_per_km) << c.keyword;
  }
}

TEST(ReadParameters, ScaleOutOfRangeGivesTheValueTextBack) {
  struct Case {
    const char* raw_tail;
    // The text comes back as it stood in the prepared tail, hence "ABC" for "abc". A blank right
    // after the equals sign makes it empty; the next word is not taken instead.
    const char* value;
  } cases[] = {
      {"SCALE=0", "0"},
      {"scale=0.09", "0.09"},
      {"SCALE=1000000.1", "1000000.1"},
      {"SCALE=", ""},
      {"SCALE= LINE=OFF", ""},
      {"SCALE=-5 UNITS=KM", "-5"},
      {"scale=abc", "ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw_tail);
    Settings s;
    const std::optional<ScaleRangeError> error = ReadParameters(PrepareCommandTail(c.raw_tail), s);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->value, c.value);
  }
}

// The value is read within the 255-character window of the number reading.
TEST(ReadParameters, ScaleIsReadWithinTheNumberWindow) {
  // With 253 zeros the value is 255 characters long and all of it is read, giving 36. One more
  // zero pushes the 6 out of the window, and 3 is left.
  struct Case {
    std::size_t zeros;
    double scale;
  } cases[] = {{253, 36}, {254, 3}};
  for (const Case& c : cases) {
    Settings s;
    ASSERT_EQ(ReadParameters("SCALE=" + std::string(c.zeros, '0') + "36", s), std::nullopt);
    EXPECT_EQ(s.scale_denominator, c.scale) << c.zeros;
  }
  Settings s;
  EXPECT_TRUE(ReadParameters("SCALE=" + std::string(300, '0') + "36", s));  // reads as 0
}

// 1E400 is beyond the largest double, about 1.8E308, so the reading itself fails with a code and
// no ScaleRangeError is returned.
TEST(ReadParameters, ScaleBeyondADoubleOverflows) {
  Settings s;
  EXPECT_EQ(CodeOf([&] { ReadParameters("SCALE=1E400", s); }), kOverflow);
}

}  // namespace
}  // namespace wegplot
