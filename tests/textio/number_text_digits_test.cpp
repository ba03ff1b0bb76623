/*
 * Checks the digit helpers from the bottom up: turning a value below 10^8 into eight characters,
 * rounding up with a carry, cutting 16 digits to 7, and filling a DecimalDigits from a 16-digit
 * significand. The first test compares with a plain division loop, the others with tables of
 * worked cases. A carry that lengthens the number must give back a power of ten with the same
 * count of digits and raise the decimal exponent by one.
 */
#include "textio/number_text_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace wegplot {
namespace {

// Every value below 10^8 against the plain digit loop, with the count of
// trailing zero characters that the digit setters rely on.
TEST(NumberTextDigitsTest, EightDigitCharactersForEveryValue) {
  constexpr std::uint32_t kEnd = 100000000;
  int failures = 0;
  // Stops at the fifth mismatch, so a broken conversion does not report up to 10^8 failures.
  for (std::uint32_t value = 0; value < kEnd && failures < 5; ++value) {
    char expected[8];
    int zeros = 0;
    bool only_zeros_so_far = true;
    std::uint32_t rest = value;
    // Fills from the last digit backwards, so zeros are counted until the first other digit: 1200
    // gives "00001200" and 2, and 0 gives 8.
    for (int i = 7; i >= 0; --i, rest /= 10) {
      expected[i] = static_cast<char>('0' + rest % 10);
      if (only_zeros_so_far && expected[i] == '0') {
        ++zeros;
      } else {
        only_zeros_so_far = false;
      }
    }
    const std::uint64_t characters = EightDigitCharacters(value);
    // The integer's bytes in memory order are the text, with no terminator, hence the explicit
    // length of 8 below.
    char got[8];
    std::memcpy(got, &characters, sizeof got);
    if (std::memcmp(got, expected, sizeof got) != 0 || TrailingZeroCharacters(characters) != zeros) {
      ++failures;
      ADD_FAILURE() << value << ": \"" << std::string(got, 8) << "\", "
                    << TrailingZeroCharacters(characters) << " trailing zeros";
    }
  }
}

TEST(NumberTextDigitsTest, RoundingCarriesThroughNines) {
  struct Case {
    std::uint64_t kept;
    bool round_up;
    std::uint64_t limit;
    std::uint64_t result;
    int exponent_rise;
  };
  const Case cases[] = {
      {1234567, false, 10000000, 1234567, 0},
      {1234567, true, 10000000, 1234568, 0},
      {1299999, true, 10000000, 1300000, 0},
      {9999999, true, 10000000, 1000000, 1},
      {9999999999999999, true, 10000000000000000, 1000000000000000, 1},
  };
  for (const Case& c : cases) {
    std::uint64_t kept = c.kept;
    // A start other than 0 shows that the exponent is raised, not set: 9999999 rounded up reaches
    // the limit 10000000, becomes 1000000, and 3 becomes 4.
    int exponent = 3;
    RoundHalfUp(kept, c.round_up, c.limit, exponent);
    EXPECT_EQ(kept, c.result) << c.kept;
    EXPECT_EQ(exponent, 3 + c.exponent_rise) << c.kept;
  }
}

// A single's 16 digits cut to 7 by the 8th: 5 or more goes up.
TEST(NumberTextDigitsTest, SingleCutByTheEighthDigit) {
  struct Case {
    std::uint64_t sixteen;
    std::uint64_t seven;
    int exponent;
  };
  // Only the eighth digit decides: in 1234567499999999 it is 4, so the nines after it carry
  // nothing.
  const Case cases[] = {
      {1000000526829581, 1000001, 0},
      {3000000421693461, 3000000, 0},
      {1234567499999999, 1234567, 0},
      {1234567500000000, 1234568, 0},
      {9999999500000000, 1000000, 1},
      {9999999499999999, 9999999, 0},
  };
  for (const Case& c : cases) {
    int exponent = 0;
    EXPECT_EQ(CutToSinglePrecision(c.sixteen, exponent), c.seven) << c.sixteen;
    EXPECT_EQ(exponent, c.exponent) << c.sixteen;
  }
}

// The digits, their count without trailing zeros, and "0" filling the rest
// of the 16 characters (the layouts copy all of them).
TEST(NumberTextDigitsTest, SettersDropTrailingZerosAndFillWithZeros) {
  struct Case {
    std::uint64_t significand;
    bool single;
    const char* digits;
    int exponent;
  };
  const Case cases[] = {
      {2500000000000000, false, "25", 0},
      {3333333333333333, false, "3333333333333333", 0},
      {1000000000000000, false, "1", 0},
      {1234567800000000, false, "12345678", 0},   // the low eight all zeros
      {1234567890000000, false, "123456789", 0},  // one digit in the low eight
      {1000000000000001, false, "1000000000000001", 0},
      {1234567000000000, true, "1234567", 0},
      {1234560000000000, true, "123456", 0},
      {9999999500000000, true, "1", 1},
      {1000000500000000, true, "1000001", 0},
  };
  for (const Case& c : cases) {
    DecimalDigits digits;
    SetDigits(c.significand, 0, c.single, digits);
    EXPECT_EQ(SignificantDigits(digits), c.digits) << c.significand;
    EXPECT_EQ(digits.exponent, c.exponent) << c.significand;
    // SignificantDigits shows only the counted digits, so the filling is compared from the raw
    // bytes: "25" must be followed by 14 zeros across high and low.
    char all[16];
    std::memcpy(all, &digits.high, 8);
    std::memcpy(all + 8, &digits.low, 8);
    const std::string padded = std::string(c.digits) + std::string(16 - std::strlen(c.digits), '0');
    EXPECT_EQ(std::string(all, 16), padded) << c.significand;
  }
}

}  // namespace
}  // namespace wegplot
