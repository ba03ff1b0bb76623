// The two layouts of a floating number text, written after its sign
// position. Each returns the length of the text (at most 22) but may store
// up to kLayoutRoom bytes at out: the digits are stored 8 or 16 at a time.
//
//   LayFixed("25", E=0)              -> ".25"
//   LayFixed("125", E=1)             -> "1.25"
//   LayFixed("1", E=3)               -> "100"
//   LayExponent("25", E=-299, 'D')   -> "2.5D-300"
//   LayExponent("1", E=8, 'E')       -> "1E+07"
//   FormatFloating(out, -0.25, digits_of) -> "-.25" (whatever finds its digits)
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/number_text_digits.h"

namespace wegplot {

inline constexpr std::size_t kLayoutRoom = 24;

// The fixed layout is used while at most P digits stand before the point and
// the last significant digit stands at most P places after it: for a single
// (P = 7) 1000000 and .0000001 are fixed, 10000000 and .00000001 are not.
inline bool FitsFixedLayout(const DecimalDigits& digits, int precision) {
  return digits.exponent <= precision && digits.exponent - digits.count >= -precision;
}

// The eight characters with "." put before character `at` (0 to 7), those
// from it on moving up one place and the last moving out:
// "12345670", 4 -> "1234.567".
inline std::uint64_t WithPoint(std::uint64_t characters, int at) {
  const unsigned shift = 8 * static_cast<unsigned>(at);
  const std::uint64_t before = (std::uint64_t{1} << shift) - 1;
  return (characters & before) | (std::uint64_t{'.'} << shift) | ((characters & ~before) << 8);
}

// The digits with a point where E places it: leading zeros after it when E
// is 0 or less, trailing zeros and no point when E is n or more. Only for
// digits that fit the fixed layout of a precision of at most 16.
std::size_t LayFixed(char* out, const DecimalDigits& digits);

// The first digit, the point and the others if there are any, the letter,
// the sign of E - 1 and its magnitude in two digits or three from 100 on.
std::size_t LayExponent(char* out, const DecimalDigits& digits, char letter);

// Zero, infinity and NaN: " 0", " INF", "-INF", " NAN"; returns 0 for
// every other value.
inline std::size_t LaySpecial(char* out, double value) {
  if (value == 0) {
    std::memcpy(out, " 0", 2);
    return 2;
  }
  if (std::isinf(value)) {
    out[0] = value < 0 ? '-' : ' ';
    std::memcpy(out + 1, "INF", 3);
    return 4;
  }
  if (std::isnan(value)) {
    std::memcpy(out, " NAN", 4);
    return 4;
  }
  return 0;
}

// The sign position, then the digits in the layout they fit.
template <typename Value, typename DigitsOf>
std::size_t FormatFloating(char* out, Value value, DigitsOf digits_of) {
  constexpr bool kSingle = sizeof(Value) == sizeof(float);
  constexpr int kPrecision = kSingle ? kSinglePrecision : kDoublePrecision;
  if (const std::size_t special = LaySpecial(out, static_cast<double>(value))) return special;
  out[0] = std::signbit(value) ? '-' : ' ';
  DecimalDigits digits;
  digits_of(std::fabs(value), digits);
  return 1 + (FitsFixedLayout(digits, kPrecision) ? LayFixed(out + 1, digits)
                                                  : LayExponent(out + 1, digits, kSingle ? 'E' : 'D'));
}

}  // namespace wegplot
