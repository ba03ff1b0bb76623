#include "textio/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace wegplot {
namespace {

// Sanitizers slow the exact path down by an order of magnitude.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomRounds = 300000;
#else
constexpr int kRandomRounds = 1500000;
#endif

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

// Values where a careless fast path goes wrong: random bit patterns over the
// whole exponent range, exact ties, neighbours of ties and of powers of ten.
class ValueSource {
 public:
  double NextDouble() {
    switch (kind_++ % 5) {
      case 0:
        return FiniteFromBits();
      case 1:
        return ExactTie();
      case 2:
        return NearDecimal(17);
      case 3:
        return Everyday();
      default:
        return NearPowerOfTen(false);
    }
  }

  float NextSingle() {
    switch (kind_++ % 4) {
      case 0: {
        const auto bits = static_cast<std::uint32_t>(random_());
        const float value = std::bit_cast<float>(bits);
        return std::isfinite(value) ? value : 1.0f;
      }
      case 1:
        return static_cast<float>(NearDecimal(8));  // near 7-digit ties
      case 2:
        return std::bit_cast<float>(static_cast<std::uint32_t>(
            std::bit_cast<std::uint32_t>(static_cast<float>(NearDecimal(8))) + Offset()));
      default:
        return static_cast<float>(NearPowerOfTen(true));
    }
  }

 private:
  double FiniteFromBits() {
    const double value = std::bit_cast<double>(random_());
    return std::isfinite(value) ? value : 1.0;
  }

  // m * 2^-q with m odd whose expansion m * 5^q has exactly 17 digits.
  double ExactTie() {
    const int shift = 1 + static_cast<int>(random_() % 24);
    unsigned __int128 five = 1;
    for (int i = 0; i < shift; ++i) five *= 5;
    const unsigned __int128 low = (static_cast<unsigned __int128>(10000000000000000ULL) + five - 1) / five;
    unsigned __int128 high = static_cast<unsigned __int128>(100000000000000000ULL) / five;
    const unsigned __int128 limit = std::uint64_t{1} << 53;
    if (high > limit) high = limit;
    if (low >= high) return 0.5;
    std::uint64_t m = static_cast<std::uint64_t>(low + random_() % static_cast<std::uint64_t>(high - low));
    m |= 1;
    return std::ldexp(static_cast<double>(m), -shift) * (random_() % 2 ? 1 : -1);
  }

  // The double nearest a random decimal of `digits` digits ending in 5, at
  // a random decimal exponent, moved by a few units in the last place.
  double NearDecimal(int digits) {
    char text[64];
    std::uint64_t mantissa = 1;
    for (int i = 1; i < digits; ++i) mantissa = mantissa * 10 + random_() % 10;
    mantissa = mantissa / 10 * 10 + 5;
    const int power = static_cast<int>(random_() % 80) - 40;
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa), power);
    const double near = std::strtod(text, nullptr);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(near) + Offset());
  }

  double NearPowerOfTen(bool single) {
    const int range = single ? 38 : 308;
    const int power = static_cast<int>(random_() % (2 * range + 1)) - range;
    const double ten = std::pow(10.0, power);
    if (single) {
      const float near = static_cast<float>(ten);
      if (!std::isfinite(near) || near == 0) return 1.0;
      return std::bit_cast<float>(static_cast<std::uint32_t>(std::bit_cast<std::uint32_t>(near) + Offset()));
    }
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(ten) + Offset());
  }

  // Values of everyday size, where most numbers of a run fall: random bits
  // from about 1E-8 to 1E+18, and positions as degrees + minutes / 60.
  double Everyday() {
    if (random_() % 2) {
      const double minutes = static_cast<double>(random_() % 60000) / 1000.0;
      const double degrees = static_cast<double>(random_() % 181);
      return static_cast<double>(static_cast<long double>(degrees) +
                                 static_cast<long double>(minutes) / 60.0L);
    }
    const int power = static_cast<int>(random_() % 87) - 27;  // 2^-27 .. 2^59
    return std::ldexp(1.0 + static_cast<double>(random_() >> 12) * 0x1p-52, power) *
           (random_() % 2 ? 1 : -1);
  }

  // -3 .. +3 in two's complement.
  std::uint64_t Offset() { return static_cast<std::uint64_t>(static_cast<std::int64_t>(random_() % 7) - 3); }

  std::mt19937_64 random_{20240611};
  unsigned kind_ = 0;
};

TEST(NumberTextTest, FastPathMatchesExactExpansion) {
  ValueSource source;
  int mismatches = 0;
  for (int i = 0; i < kRandomRounds && mismatches < 10; ++i) {
    const double value = source.NextDouble();
    const std::string fast = NumberText(value);
    if (fast != NumberTextExact(value)) {
      ++mismatches;
      ADD_FAILURE() << "double " << std::hexfloat << value << ": fast " << fast << ", exact "
                    << NumberTextExact(value);
    }
    ASSERT_LE(fast.size(), 23u);
  }
  for (int i = 0; i < kRandomRounds && mismatches < 10; ++i) {
    const float value = source.NextSingle();
    const std::string fast = NumberText(value);
    if (fast != NumberTextExact(value)) {
      ++mismatches;
      ADD_FAILURE() << "single " << std::hexfloat << value << ": fast " << fast << ", exact "
                    << NumberTextExact(value);
    }
    ASSERT_LE(fast.size(), 14u);
  }
}

}  // namespace
}  // namespace wegplot
