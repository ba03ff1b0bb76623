// The number reading: how a text becomes a double.
//
//   ReadNumber("  12.345") -> 12.345      ReadNumber("1 2 3")  -> 123
//   ReadNumber("1,000")    -> 1           ReadNumber("abc")    -> 0
//   ReadNumber("2D-2")     -> 0.02        ReadNumber("&H1F")   -> 31
//   ReadNumber("5.5%")     -> Failure{13} ReadNumber("1E400")  -> Failure{6}
//
// Text that is merely not a number never fails: it reads as far as it holds
// a number, or as zero. The & forms read 16- or 32-bit two's complement
// ("&HFFFF" -> -1, "&HFFFF&" -> 65535, a sign negates: "&H-1F" -> -31); one
// that needs more than 32 bits fails with 6. The 255-character window
// applies to decimal numbers.
#pragma once

#include <cstddef>
#include <string_view>

namespace wegplot {

// Only this many characters after the leading blanks are looked at.
inline constexpr std::size_t kMaxNumberCharacters = 255;
// Significant mantissa digits that count; later ones only scale.
inline constexpr int kMaxSignificantDigits = 18;

double ReadNumber(std::string_view text);

// How the number that ReadNumber read was written, for callers that need a
// whole number (the 16-bit numeric field): whole is true when the text had
// digits and neither a point nor an exponent.
struct NumberReading {
  double value = 0;
  bool whole = false;
};
NumberReading ReadNumberDetailed(std::string_view text);

// The same reading by its rules alone, step by step, without the shortcuts
// ReadNumberDetailed takes for the common shapes. For every text both give
// the same value, the same whole flag and the same failure; this one is the
// reference they are checked against.
//   ReadNumberByRules(std::string(255, '0') + "1") -> 0 (the 1 lies beyond the window)
NumberReading ReadNumberByRules(std::string_view text);

}  // namespace wegplot
