// The digits of a positive finite value by the quickest path that is exact
// for it: scaling by a power of ten in integer arithmetic, the whole
// expansion in 128 bits, or the library's correctly rounded digits. Each
// gives what the exact expansion rounded by hand gives (number_text_exact.h).
//
//   FastDigitsOfDouble(36.1)      -> "361", E=2
//   FastDigitsOfSingle(12345678)  -> "1234568", E=8
//
// The digits are set in place, in the caller's struct.
#pragma once

#include "textio/number_text_digits.h"

namespace wegplot {

// 16 digits rounded half up, trailing zeros dropped.
void FastDigitsOfDouble(double magnitude, DecimalDigits& digits);
// The same cut to 7 digits by d8, half up.
void FastDigitsOfSingle(float magnitude, DecimalDigits& digits);

}  // namespace wegplot
