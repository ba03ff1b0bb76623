#include "textio/number_text_exact.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace wegplot {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomValues = 3000;
#else
constexpr int kRandomValues = 30000;
#endif

// The C library's expansion of value with `places` digits after the first,
// as digits without trailing zeros and the exponent E of 0.d1d2... * 10^E.
// glibc prints the exact binary value to any precision.
std::string LibraryDigits(double value, int places, int& exponent) {
  std::vector<char> text(static_cast<std::size_t>(places) + 16);
  std::snprintf(text.data(), text.size(), "%.*e", places, value);
  std::string digits(1, text[0]);
  std::size_t i = 2;
  for (; text[i] != 'e'; ++i) digits += text[i];
  exponent = std::atoi(text.data() + i + 1) + 1;
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// The most significant digits a double can have (2^-1074 has 751, the
// largest subnormals 767).
constexpr int kAllPlaces = 800;

void ExpectMatchesLibrary(double value) {
  int exponent = 0;
  const std::string expansion = ExactExpansion(value, exponent);
  int library_exponent = 0;
  const std::string library = LibraryDigits(value, kAllPlaces, library_exponent);
  EXPECT_EQ(expansion, library) << std::hexfloat << value;
  EXPECT_EQ(exponent, library_exponent) << std::hexfloat << value;

  // 16 digits: the library rounds correctly, ties to even, so only an exact
  // tie (17 digits, the last a 5) may differ from half up.
  if (library.size() == 17 && library.back() == '5') return;
  DecimalDigits digits;
  ExactDigitsOfDouble(value, digits);
  int rounded_exponent = 0;
  EXPECT_EQ(SignificantDigits(digits), LibraryDigits(value, kKeptDigits - 1, rounded_exponent))
      << std::hexfloat << value;
  EXPECT_EQ(digits.exponent, rounded_exponent) << std::hexfloat << value;
}

TEST(NumberTextExactTest, ExpansionMatchesTheLibraryOnEdgeValues) {
  const double values[] = {
      1.0,
      0.1,
      0.75,
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::denorm_min(),
      std::nextafter(std::numeric_limits<double>::min(), 0.0),  // the largest subnormal
      1e23,
      9007199254740993.0,  // 2^53 + 1 rounds to 2^53
      123456789012345680.0,
  };
  for (double value : values) ExpectMatchesLibrary(value);
  for (int power = -1074; power <= 1023; power += 7) ExpectMatchesLibrary(std::ldexp(1.0, power));
}

TEST(NumberTextExactTest, ExpansionMatchesTheLibraryOnRandomValues) {
  std::mt19937_64 random(1997);
  for (int i = 0; i < kRandomValues; ++i) {
    const double value = std::fabs(std::bit_cast<double>(random()));
    if (!std::isfinite(value) || value == 0) continue;
    ExpectMatchesLibrary(value);
    if (HasFailure()) return;
  }
}

TEST(NumberTextExactTest, SingleDigitsAreCutFromTheSixteen) {
  struct Case {
    float value;
    const char* digits;
    int exponent;
  };
  const Case cases[] = {
      {0.0099999998f, "1", -1},      // 9999999776482582: d8 7 carries through the nines
      {1.0000005e-09f, "1000001", -8},  // 1000000526829581
      {3.0000005e-12f, "3", -11},    // 3000000421693461
      {16777125.0f, "1677713", 8},   // a tie of 7 digits goes up
  };
  for (const Case& c : cases) {
    DecimalDigits digits;
    ExactDigitsOfSingle(c.value, digits);
    EXPECT_EQ(SignificantDigits(digits), c.digits) << c.value;
    EXPECT_EQ(digits.exponent, c.exponent) << c.value;
  }
}

}  // namespace
}  // namespace wegplot
