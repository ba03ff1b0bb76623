// The significant digits of a positive floating value, as every digit path of
// the number text gives them to the layout: the value is 0.d1d2...dn times 10
// to the power `exponent`, with d1 and dn not zero and n = count, 1 to 16.
// The rounding that all paths share is here, written once, and so is the
// writing of digit characters.
//
//   SetDoubleDigits(2500000000000000, 0)  -> "25", E=0      (0.25)
//   SetSingleDigits(1234567, 4)           -> "1234567", E=4  (1234.567)
//   CutToSinglePrecision(9999999500000000, E=0) -> 1000000, E=1
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "textio/powers_of_ten.h"

namespace wegplot {

// Significant digits kept of any floating value before a single is cut.
inline constexpr int kKeptDigits = 16;
// The precision P of a floating type: the digits its number text keeps.
inline constexpr int kSinglePrecision = 7;
inline constexpr int kDoublePrecision = 16;

// The digit characters are held in 64-bit words in memory order, d1 in the
// lowest byte, so that the layouts can move them as integers and store them
// whole; that order is the machine's only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

struct DecimalDigits {
  // d1 .. d8 and d9 .. d16; after dn the characters are "0".
  std::uint64_t high;
  std::uint64_t low;
  int count;
  int exponent;
};

// "00000000", the eight characters of eight zero digits.
inline constexpr std::uint64_t kEightZeroCharacters = 0x3030303030303030;

// d1 .. dn as text: "25" for 0.25.
inline std::string SignificantDigits(const DecimalDigits& digits) {
  char text[2 * sizeof(std::uint64_t)];
  std::memcpy(text, &digits.high, sizeof digits.high);
  std::memcpy(text + sizeof digits.high, &digits.low, sizeof digits.low);
  return std::string(text, static_cast<std::size_t>(digits.count));
}

// The one half-up step of every path. kept, below limit (a power of ten),
// gains one when round_up; a carry through all its nines (kept reaching
// limit) leaves the single digit 1 and raises exponent by one.
// 1234567 up -> 1234568; 9999999 up, limit 10^7, E=3 -> 1000000, E=4.
inline void RoundHalfUp(std::uint64_t& kept, bool round_up, std::uint64_t limit, int& exponent) {
  kept += round_up ? 1 : 0;
  if (kept == limit) {
    kept = limit / 10;
    ++exponent;
  }
}

// A single's second rounding: 16 digits in [10^15, 10^16) cut to 7 by d8.
// 1000000526829581 -> 1000001; 9999999500000000, E=0 -> 1000000, E=1.
std::uint64_t CutToSinglePrecision(std::uint64_t significand, int& exponent);

// The eight digit characters of value (below 10^8) as they stand in memory,
// leading zeros included: 1234567 -> "01234567". The value is split into
// halves, quarters and digits in the lanes of one 64-bit word, each division
// by 10^4, 100 and 10 a multiplication by a rounded-up reciprocal that is
// exact over the lane's range.
inline std::uint64_t EightDigitCharacters(std::uint32_t value) {
  std::uint64_t x = value;
  const std::uint64_t quarter = (x * 109951163) >> 40;  // 2^40 / 10^4, rounded up
  x = quarter + ((x - quarter * 10000) << 32);
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007F;  // 2^20 / 100
  x = hundreds + ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000F;  // 2^10 / 10
  x = tens + ((x - tens * 10) << 8);
  return x + kEightZeroCharacters;  // the first digit stands in the lowest byte
}

// How many "0" characters end the eight held in characters: "12300000" -> 5.
inline int TrailingZeroCharacters(std::uint64_t characters) {
  const std::uint64_t nonzero = characters ^ kEightZeroCharacters;
  return nonzero == 0 ? 8 : std::countl_zero(nonzero) / 8;
}

// The digits of 16 characters up to the last that is not "0":
// "1234500000000000" -> 5.
inline int CountWithoutTrailingZeros(std::uint64_t high, std::uint64_t low) {
  const int low_zeros = TrailingZeroCharacters(low);
  return low_zeros == 8 ? 8 - TrailingZeroCharacters(high) : kKeptDigits - low_zeros;
}

// 16 digits held as an integer in [10^15, 10^16), trailing zeros dropped.
inline void SetDoubleDigits(std::uint64_t significand, int exponent, DecimalDigits& digits) {
  constexpr std::uint64_t kHalf = 100000000;
  digits.high = EightDigitCharacters(static_cast<std::uint32_t>(significand / kHalf));
  digits.low = EightDigitCharacters(static_cast<std::uint32_t>(significand % kHalf));
  digits.count = CountWithoutTrailingZeros(digits.high, digits.low);
  digits.exponent = exponent;
}

// 7 digits held as an integer in [10^6, 10^7), trailing zeros dropped.
inline void SetSingleDigits(std::uint64_t seven, int exponent, DecimalDigits& digits) {
  digits.high = EightDigitCharacters(static_cast<std::uint32_t>(seven * 10));
  digits.low = kEightZeroCharacters;
  digits.count = 8 - TrailingZeroCharacters(digits.high);
  digits.exponent = exponent;
}

// 16 digits as SetDoubleDigits takes them; a single first cut to 7.
void SetDigits(std::uint64_t significand, int exponent, bool single, DecimalDigits& digits);

}  // namespace wegplot
