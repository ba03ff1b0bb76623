/*
 * Reduces 16-digit significands to a single's 7 digits and passes either width on to be stored as
 * characters.
 */
#include "textio/number_text_digits.h"

namespace wegplot {

std::uint64_t CutToSinglePrecision(std::uint64_t significand, int& exponent) {
  constexpr std::uint64_t kCut = kPowersOfTen[kKeptDigits - kSinglePrecision];
  std::uint64_t kept = significand / kCut;
  // kCut is 10^9, so the remainder test depends on d8 alone: 1234567500000000 leaves 500000000 and
  // gives 1234568.
  RoundHalfUp(kept, significand % kCut >= kCut / 2, kPowersOfTen[kSinglePrecision], exponent);
  return kept;
}

void SetDigits(std::uint64_t significand, int exponent, bool single, DecimalDigits& digits) {
  if (single) {
    const std::uint64_t seven = CutToSinglePrecision(significand, exponent);
    SetSingleDigits(seven, exponent, digits);
  } else {
    SetDoubleDigits(significand, exponent, digits);
  }
}

}  // namespace wegplot
