// The two layouts of a floating number text, written after its sign
// position. Each returns the length of the text (at most 22) but may store
// up to kLayoutRoom bytes at out: the digits are stored 8 or 16 at a time.
//
//   LayFixed("25", E=0)              -> ".25"
//   LayFixed("125", E=1)             -> "1.25"
//   LayFixed("1", E=3)               -> "100"
//   LayExponent("25", E=-299, 'D')   -> "2.5D-300"
//   LayExponent("1", E=8, 'E')       -> "1E+07"
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace wegplot
