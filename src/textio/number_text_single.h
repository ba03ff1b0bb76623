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
// none that needs the exponent layout.
#pragma once

#include <cstddef>

namespace wegplot {

// Writes the number text of value to out (at least 9 bytes) and returns its
// length, or returns 0 for a value it leaves to the general path: outside
// .01 .. 2^23, zero, infinite, NaN, and the rare ones that round out of the
// fixed layout (0.01234567f, 9.999999E-02).
std::size_t FormatCommonSingle(char* out, float value);

}  // namespace wegplot
