/*
 * Checks the widest table of tens against text, then uses it as the reference for the 64-bit one,
 * while the floating-point powers are compared with what std::stod parses.
 */
#include "textio/powers_of_ten.h"

#include <gtest/gtest.h>

#include <string>

namespace wegplot {
namespace {

// Dividing before testing for zero makes 0 come out as "0", not as an empty string.
std::string Decimal(Wide value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// Every entry against its decimal text, worked out digit by digit here; the
// fives by the long multiplication of a decimal string.
TEST(PowersOfTenTest, EveryEntryIsItsPower) {
  for (int k = 0; k <= kMaxWidePowerOfTen; ++k) {
    EXPECT_EQ(Decimal(kWidePowersOfTen[k]), "1" + std::string(static_cast<std::size_t>(k), '0'));
    if (k <= kMaxPowerOfTen64) {
      EXPECT_EQ(Wide{kPowersOfTen[k]}, kWidePowersOfTen[k]);
    }
    if (k <= kMaxExactPowerOfTen) {
      EXPECT_EQ(kExactPowersOfTen[k], std::stod("1e" + std::to_string(k)));
    }
    EXPECT_EQ(NearestPowerOfTen(k), std::stod("1e" + std::to_string(k)));
    // 10^22 is the largest power of ten a double holds exactly.
    if (k <= 22) {
      EXPECT_EQ(NearestPowerOfTen(-k), std::stod("1e-" + std::to_string(k)));
    }
  }
  std::string five = "1";
  for (int k = 0; k <= kMaxPowerOfFive; ++k) {
    EXPECT_EQ(Decimal(kPowersOfFive[k]), five) << k;
    int carry = 0;
    // From the last digit: 125 gives 25, 12, 6, so 625.
    for (auto digit = five.rbegin(); digit != five.rend(); ++digit) {
      const int product = (*digit - '0') * 5 + carry;
      *digit = static_cast<char>('0' + product % 10);
      carry = product / 10;
    }
    // The carry is at most 4 (9 * 5 + 4 = 49), so one new digit is enough.
    if (carry != 0) five.insert(five.begin(), static_cast<char>('0' + carry));
  }
}

}  // namespace
}  // namespace wegplot
