#include "control/parameters.h"

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace wegplot {
namespace {

TEST(PrepareCommandTail, DropsLeadingBlanksCutsAtCrOrNulAndCapitalises) {
  EXPECT_EQ(PrepareCommandTail("   units=km\tx "), "UNITS=KM\tX ");
  EXPECT_EQ(PrepareCommandTail("scale=5\rline=off"), "SCALE=5");
  EXPECT_EQ(PrepareCommandTail(std::string_view("a\0b", 3)), "A");
  EXPECT_EQ(PrepareCommandTail("\xe9t\xe9"), "\xe9T\xe9");  // only a-z change
  EXPECT_EQ(PrepareCommandTail(""), "");
}

TEST(FindParameter, FirstOccurrenceAnywhereValueToNextBlank) {
  struct Case {
    const char* tail;
    const char* keyword;
    const char* value;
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

TEST(ReadParameters, KeywordsDefaultsAndExactValues) {
  struct Case {
    const char* raw_tail;
    const char* units_code;
    const char* units_name;
    double scale;
    const char* plot_mode;
    bool lines;
  } cases[] = {
      {"", "SM", "Statute Miles", 1, "POINT", true},
      {"units=km scale=500 plotmode=circle line=off", "KM", "Kilometers", 500, "CIRCLE", false},
      {"UNITS=NM", "NM", "Nautical Miles", 1, "POINT", true},
      {"UNITS=FT PLOTMODE=CROSS", "FT", "Feet", 1, "CROSS", true},
      {"UNITS=KM,SCALE=5", "SM", "Statute Miles", 5, "POINT", true},
      {"XLINE=OFF", "SM", "Statute Miles", 1, "POINT", false},
      {"LINE=ON LINE=OFF", "SM", "Statute Miles", 1, "POINT", true},
      {"LINE=NO", "SM", "Statute Miles", 1, "POINT", true},
      {"UNITS=OFF", "SM", "Statute Miles", 1, "POINT", true},
      {"PLOTMODE=CROSSES", "SM", "Statute Miles", 1, "POINT", true},
      {"SCALE=0.1", "SM", "Statute Miles", 0.1, "POINT", true},
      {"SCALE=1000000", "SM", "Statute Miles", 1000000, "POINT", true},
      {"SCALE=1E6", "SM", "Statute Miles", 1000000, "POINT", true},
  };
  for (const Case& c : cases) {
    Settings s;
    Console console;
    ASSERT_EQ(ReadParameters(PrepareCommandTail(c.raw_tail), s, console), ParametersResult::kRead)
        << c.raw_tail;
    EXPECT_EQ(s.units_code, c.units_code) << c.raw_tail;
    EXPECT_EQ(s.units_name, c.units_name) << c.raw_tail;
    EXPECT_EQ(s.scale_denominator, c.scale) << c.raw_tail;
    EXPECT_EQ(s.plot_mode, c.plot_mode) << c.raw_tail;
    EXPECT_EQ(s.connect_lines, c.lines) << c.raw_tail;
    EXPECT_EQ(console.bells(), 0) << c.raw_tail;
  }
}

TEST(ReadParameters, ScaleOutOfRangeShowsTheErrorScreen) {
  struct Case {
    const char* raw_tail;
    const char* row2;
  } cases[] = {
      {"SCALE=0", "Scale Range Error: < 0 >"},
      {"scale=0.09", "Scale Range Error: < 0.09 >"},
      {"SCALE=1000000.1", "Scale Range Error: < 1000000.1 >"},
      {"SCALE=", "Scale Range Error: <  >"},
      {"SCALE= LINE=OFF", "Scale Range Error: <  >"},
      {"SCALE=-5 UNITS=KM", "Scale Range Error: < -5 >"},
      {"scale=abc", "Scale Range Error: < ABC >"},
  };
  for (const Case& c : cases) {
    Settings s;
    Console console;
    console.Clear();
    EXPECT_EQ(ReadParameters(PrepareCommandTail(c.raw_tail), s, console),
              ParametersResult::kScaleRangeError)
        << c.raw_tail;
    EXPECT_EQ(console.bells(), 1);
    EXPECT_EQ(console.RowText(2).substr(0, std::string(c.row2).size()), c.row2);
    EXPECT_EQ(console.RowText(2).find_last_not_of(' ') + 1, std::string(c.row2).size());
    EXPECT_EQ(console.RowText(3).substr(0, 51),
              "Scale must be in the range of 0.1:1 to 1:1,000,000.");
    EXPECT_EQ(console.row(), 5);
    EXPECT_EQ(console.column(), 1);
  }
}

// The value is read within the 255-character window of the number reading.
TEST(ReadParameters, ScaleIsReadWithinTheNumberWindow) {
  struct Case {
    std::size_t zeros;
    double scale;
  } cases[] = {{253, 36}, {254, 3}};
  for (const Case& c : cases) {
    Settings s;
    Console console;
    ASSERT_EQ(ReadParameters("SCALE=" + std::string(c.zeros, '0') + "36", s, console),
              ParametersResult::kRead);
    EXPECT_EQ(s.scale_denominator, c.scale) << c.zeros;
  }
  Settings s;
  Console console;
  EXPECT_EQ(ReadParameters("SCALE=" + std::string(300, '0') + "36", s, console),
            ParametersResult::kScaleRangeError);  // reads as 0
}

TEST(ReadParameters, ScaleBeyondADoubleOverflows) {
  Settings s;
  Console console;
  try {
    ReadParameters("SCALE=1E400", s, console);
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kOverflow);
  }
}

}  // namespace
}  // namespace wegplot
