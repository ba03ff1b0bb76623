// The number text of a single of everyday size, found in one pass: the
// values a drawing holds most, from .01 to 2^23 = 8388608, in the fixed
// layout. E comes from a table by the binary exponent and one comparison,
// the 7 digits and their half-up rounding from one multiply, add and shift,
// and the text straight from the 7 digits.
//
//   FormatCommonSingle(out, 1234.567f)   -> 9, " 1234.567"
//   FormatCommonSingle(out, -0.05f)      -> 4, "-.05"
//   FormatCommonSingle(out, 9999999.0f)  -> 0 (above 2^23: not taken)
//
// It gives what the general path gives for every value it takes, and takes
// none that needs the exponent layout. Inline: it is most of the work of a
// drawing's number texts, and a call would cost a tenth of it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/number_text_digits.h"
#include "textio/number_text_layout.h"

namespace wegplot {

// A single is m * 2^-s with m = 2^23 + its 23 stored bits and s = 150 - b
// for its biased exponent b. The binades taken: 2^-7 .. 2^23, so s runs
// from 1 to 30.
inline constexpr int kFirstCommonBiased = 120;
inline constexpr int kLastCommonBiased = 149;
inline constexpr int kSingleMantissaBits = 23;
inline constexpr int kSingleScaleBias = 150;

// The decimal exponents laid out, E = -1 .. 7 once rounded (E of the value
// itself, 10^(E-1) <= value < 10^E, may be -2 in the lowest binade:
// .0099999998 -> .01).
inline constexpr int kLowestCommonExponent = -1;

// Per binade: E of its lowest value and the bits from which on the values
// reach the next power of ten (past the binade when none lies in it).
// 2^13 (b = 140): E = 4, and E = 5 from the bits of 10000 on.
struct CommonBinade {
  std::uint32_t next_power_bits;
  int exponent;
};
extern const std::array<CommonBinade, kLastCommonBiased - kFirstCommonBiased + 1> kCommonBinades;

// Writes the number text of value to out (at least 9 bytes) and returns its
// length, or returns 0 for a value it leaves to the general path: outside
// .01 .. 2^23, zero, infinite, NaN, and the rare ones that round out of the
// fixed layout (0.01234567f, 9.999999E-02).
//
// With y = m * 10^(7-E) / 2^s the 7 digits are floor(y), raised by one when
// the 16 digits d8 .. d16 are 500000000 or more: when the fraction of y is at
// least 1/2 - 1/(2 * 10^9). That fraction is a multiple of 2^-s and s is at
// most 30, so no fraction lies between that bound and 1/2: plain half up,
// the half added before the shift. 1234.567f: m = 0x9A5225, s = 13, E = 4,
// (m * 1000 + 2^12) >> 13 = 1234567.
inline std::size_t FormatCommonSingle(char* out, float value) {
  constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << kSingleMantissaBits;
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t magnitude = bits & 0x7FFFFFFF;
  const int b = static_cast<int>(magnitude >> kSingleMantissaBits);
  if (static_cast<unsigned>(b - kFirstCommonBiased) >
      static_cast<unsigned>(kLastCommonBiased - kFirstCommonBiased)) {
    return 0;
  }
  const CommonBinade& binade = kCommonBinades[static_cast<std::size_t>(b - kFirstCommonBiased)];
  int exponent = binade.exponent + (magnitude >= binade.next_power_bits ? 1 : 0);
  const int s = kSingleScaleBias - b;
  const std::uint64_t m = (magnitude & (kImplicitBit - 1)) | kImplicitBit;
  std::uint64_t seven =
      (m * kPowersOfTen[kSinglePrecision - exponent] + (std::uint64_t{1} << (s - 1))) >> s;
  RoundHalfUp(seven, false, kPowersOfTen[kSinglePrecision], exponent);  // 9999999.5 -> 1000000, E+1
  if (exponent < kLowestCommonExponent || exponent > kSinglePrecision) return 0;
  const std::uint64_t characters = EightDigitCharacters(static_cast<std::uint32_t>(seven * 10));
  // d1, in the lowest byte, is never 0: setting the lowest bit leaves the
  // highest that differs from "0" where it is and spares the zero case.
  const int count =
      8 - static_cast<int>(static_cast<unsigned>(std::countl_zero((characters ^ kEightZeroCharacters) | 1)) / 8);
  std::uint64_t text;
  int length;
  if (exponent <= 0) {
    // ".d..." or ".0d...": the last digit at most 7 places after the point.
    if (count - exponent > kSinglePrecision) return 0;
    const unsigned lead = 8 * static_cast<unsigned>(1 - exponent);
    const std::uint64_t point =
        exponent == 0 ? std::uint64_t{'.'} : std::uint64_t{'.'} | (std::uint64_t{'0'} << 8);
    text = (characters << lead) | point;
    length = 1 - exponent + count;
  } else if (exponent < count) {
    text = WithPoint(characters, exponent);
    length = count + 1;
  } else {
    text = characters;  // the digits and their zeros up to E
    length = exponent;
  }
  out[0] = (bits >> 31) != 0 ? '-' : ' ';
  std::memcpy(out + 1, &text, sizeof text);
  return static_cast<std::size_t>(1 + length);
}

}  // namespace wegplot
