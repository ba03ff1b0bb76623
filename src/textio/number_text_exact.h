// The exact slow path: the full decimal expansion of a double, in big-number
// arithmetic, and its digits rounded from it by hand. It is the reference
// that the fast path is checked against, so it shares nothing with it but
// the rounding step.
//
//   ExactExpansion(0.75)       -> "75", E=0
//   ExactExpansion(2^-1074)    -> "4940656458412465441765687928682213...", 751 digits, E=-323
//   ExactDigitsOfDouble(0.1)   -> "1", E=0   (0.1000000000000000055511151231257827...)
//   NumberTextExact(0.1)       -> " .1"      (the text NumberText must give)
#pragma once

#include <string>

#include "textio/number_text_digits.h"

namespace wegplot {

// Every digit of a finite positive double, most significant first, without
// trailing zeros; the value is 0.<digits> times 10 to the power exponent.
std::string ExactExpansion(double magnitude, int& exponent);

// 16 digits rounded half up on d17, trailing zeros dropped.
void ExactDigitsOfDouble(double magnitude, DecimalDigits& digits);
// The same cut to 7 digits by d8, half up.
void ExactDigitsOfSingle(float magnitude, DecimalDigits& digits);

// The number text of NumberText (textio/number_text.h) by this path: the
// full decimal expansion of the binary value, rounded by hand. Kept beside
// the fast path to check it, and linked by the checks alone.
std::string NumberTextExact(float value);
std::string NumberTextExact(double value);

}  // namespace wegplot
