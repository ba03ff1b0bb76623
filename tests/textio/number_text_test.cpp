#include "textio/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "textio/number_text_exact.h"

namespace wegplot {
namespace {

TEST(NumberTextTest, Integers) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, " 0"},
      {5, " 5"},
      {7, " 7"},
      {-32768, "-32768"},
      {32767, " 32767"},
      {-1, "-1"},
      {std::numeric_limits<std::int64_t>::max(), " 9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << c.value;
    char buffer[kMaxNumberTextLength];
    EXPECT_EQ(std::string(buffer, FormatNumberText(buffer, c.value)), c.text);
  }
  EXPECT_EQ(NumberText(std::int16_t{-32768}), "-32768");
  EXPECT_EQ(NumberText(std::int16_t{0}), " 0");
  EXPECT_EQ(NumberText(std::int32_t{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(NumberText(std::int32_t{100000}), " 100000");
}

struct SingleCase {
  float value;
  const char* text;
};

// Both the fast and the exact path must give these.
void ExpectSingle(const SingleCase& c) {
  EXPECT_EQ(NumberText(c.value), c.text) << "fast, " << c.value;
  EXPECT_EQ(NumberTextExact(c.value), c.text) << "exact, " << c.value;
}

TEST(NumberTextTest, SingleLayouts) {
  const SingleCase cases[] = {
      {1.0f, " 1"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {0.05f, " .05"},
      {123.456f, " 123.456"},
      {3.14159265f, " 3.141593"},
      {2.0f / 3.0f, " .6666667"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"},
      {1000000.0f, " 1000000"},
      {0.0000001f, " .0000001"},
      {0.00000001f, " 1E-08"},
      {0.00000015f, " 1.5E-07"},
      {0.0123f, " .0123"},
      {0.01234567f, " 1.234567E-02"},
      {0.00123f, " .00123"},
      {0.001234567f, " 1.234567E-03"},
      {-1234.5f, "-1234.5"},
      {1e38f, " 1E+38"},
      {3.4028235e38f, " 3.402823E+38"},
      {1.5e-42f, " 1.499389E-42"},  // subnormal
      {0.099999994f, " 9.999999E-02"},  // 8 places after the point
  };
  for (const SingleCase& c : cases) ExpectSingle(c);
}

// No single's text is longer than kMaxSingleTextLength, which the value
// lines of a drawing are sized by: every binade of both signs, through
// patterns spread over its mantissas, the longest among them.
TEST(NumberTextTest, SingleTextsFitTheirLongestLength) {
  std::size_t longest = 0;
  char text[kMaxNumberTextLength];
  for (std::uint32_t high = 0; high < 512; ++high) {  // sign and exponent
    for (std::uint32_t mantissa = 0; mantissa < (1u << 23); mantissa += 4099) {
      for (const std::uint32_t low : {mantissa, (1u << 23) - 1 - mantissa}) {
        const float value = std::bit_cast<float>(high << 23 | low);
        longest = std::max(longest, FormatNumberText(text, value));
      }
    }
  }
  EXPECT_EQ(longest, kMaxSingleTextLength);
}

TEST(NumberTextTest, SingleRoundsTwiceAndCarriesThroughNines) {
  const SingleCase cases[] = {
      // Exactly 0.00999999977648258209...: 16 digits 9999999776482582, the
      // 8th digit 7 carries through all seven nines.
      {0.0099999998f, " .01"},
      {999999995904.0f, " 1E+12"},         // 9999999959040000 -> 1, E+1
      {9.999999974752427e-07f, " .000001"},  // the carry brings it into the fixed layout
      {9.99999993922529e-09f, " 1E-08"},
      {-9.999999680285692e+37f, "-1E+38"},
      // 2^-24: the 16 digits are rounded up from a tie, the 8th digit is 4.
      {5.9604644775390625e-08f, " 5.960464E-08"},
      {1.0000005e-09f, " 1.000001E-09"},  // 1000000526829581: d8 5 goes up
      {3.0000005e-12f, " 3E-12"},         // 3000000421693461: d8 4 stays
      {1234567.5f, " 1234568"},           // exact ties of 7 digits go up
      {16777125.0f, " 1.677713E+07"},
  };
  for (const SingleCase& c : cases) ExpectSingle(c);
}

struct DoubleCase {
  double value;
  const char* text;
};

TEST(NumberTextTest, DoubleLayouts) {
  const DoubleCase cases[] = {
      {0.1, " .1"},
      {1.0 / 3.0, " .3333333333333333"},
      {36.20575, " 36.20575"},
      {1e15, " 1000000000000000"},
      {1e16, " 1D+16"},
      {1e-16, " .0000000000000001"},
      {1e-17, " 1D-17"},
      {1e100, " 1D+100"},
      {-2.5e-300, "-2.5D-300"},
      {-1.5, "-1.5"},
      {2.0 / 3.0, " .6666666666666666"},  // 0.66666666666666662965...
      {123456789.125, " 123456789.125"},
      {1234567890123456.0, " 1234567890123456"},
      {12345678901234567.0, " 1.234567890123457D+16"},
      {0.000012345678901234, " 1.2345678901234D-05"},
      {0.0000123456789012, " .0000123456789012"},
      {std::numeric_limits<double>::max(), " 1.797693134862316D+308"},
      {std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
      {-std::numeric_limits<double>::min(), "-2.225073858507201D-308"},
      {0.9999999999999999, " .9999999999999999"},
      // 9.99999999999999991902...E-300: the 17th digit carries through nines.
      {1e-299, " 1D-299"},
  };
  for (const DoubleCase& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "fast, " << c.value;
    EXPECT_EQ(NumberTextExact(c.value), c.text) << "exact, " << c.value;
  }
}

// Where the exact expansion ends in a 5 as its 17th digit, the 16th digit
// goes up even when it is even (a half-even rounding would keep it).
TEST(NumberTextTest, DoubleTiesRoundUp) {
  const DoubleCase cases[] = {
      {0x1p-24, " 5.960464477539063D-08"},         // 5.9604644775390625E-08
      {1234567.0 + 0x1p-10, " 1234567.000976563"},  // 1234567.0009765625
      {-(1234567.0 + 0x1p-10), "-1234567.000976563"},
      {5 * 0x1p-23, " 5.960464477539063D-07"},
  };
  for (const DoubleCase& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "fast";
    EXPECT_EQ(NumberTextExact(c.value), c.text) << "exact";
  }
}

TEST(NumberTextTest, ZerosAndNonFiniteValues) {
  EXPECT_EQ(NumberText(0.0), " 0");
  EXPECT_EQ(NumberText(-0.0), " 0");
  EXPECT_EQ(NumberText(0.0f), " 0");
  EXPECT_EQ(NumberText(-0.0f), " 0");
  EXPECT_EQ(NumberTextExact(-0.0), " 0");
  EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity()), " INF");
  EXPECT_EQ(NumberText(-std::numeric_limits<float>::infinity()), "-INF");
  EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN()), " NAN");
  EXPECT_EQ(NumberTextExact(std::numeric_limits<float>::quiet_NaN()), " NAN");
}

}  // namespace
}  // namespace wegplot
