/*
 * Takes a double apart into an odd integer and a power of two, multiplies that out in limbs and
 * reads every decimal digit off them. ExactDigits then rounds the leading 17 digits and packs the
 * result as characters. NumberTextExact hands one of the two wrappers to FormatFloating, which
 * deals with zero, infinity and NaN itself and so passes on only positive finite magnitudes.
 */
#include "textio/number_text_exact.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "textio/number_text.h"
#include "textio/number_text_layout.h"

namespace wegplot {
namespace {

// Arithmetic in base 10^9 limbs, least significant first.
constexpr std::uint64_t kLimbBase = 1000000000;
constexpr int kLimbDigits = 9;
constexpr int kTwoStep = 29;   // 2^29 * 10^9 fits 64 bits
constexpr int kFiveStep = 13;  // 5^13 * 10^9 fits 64 bits

void MultiplyLimbs(std::vector<std::uint64_t>& limbs, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : limbs) {
    const std::uint64_t product = limb * factor + carry;
    limb = product % kLimbBase;
    carry = product / kLimbBase;
  }
  // The carry left over is below factor, but 5^13 = 1220703125 is more than one limb holds, so two
  // limbs may be added.
  for (; carry != 0; carry /= kLimbBase) limbs.push_back(carry % kLimbBase);
}

void ExactDigits(double magnitude, bool single, DecimalDigits& digits) {
  const std::string expansion = ExactExpansion(magnitude, digits.exponent);
  // d1 .. d17 as a number, zeros standing in past the end of the expansion.
  std::uint64_t seventeen = 0;
  for (std::size_t i = 0; i < kKeptDigits + 1; ++i) {
    seventeen = seventeen * 10 + (i < expansion.size() ? static_cast<std::uint64_t>(expansion[i] - '0') : 0);
  }
  std::uint64_t kept = seventeen / 10;
  // Half up needs no digit past d17, so dropping the rest of the expansion cannot change the
  // result.
  RoundHalfUp(kept, seventeen % 10 >= 5, kPowersOfTen[kKeptDigits], digits.exponent);
  digits.count = kKeptDigits;
  if (single) {
    kept = CutToSinglePrecision(kept, digits.exponent);
    digits.count = kSinglePrecision;
  }
  char text[kKeptDigits];
  std::fill(text, text + kKeptDigits, '0');
  // A single writes only 7 characters here; the fill above supplies the zeros that must follow
  // them.
  std::to_chars(text, text + kKeptDigits, kept);
  std::memcpy(&digits.high, text, sizeof digits.high);
  std::memcpy(&digits.low, text + sizeof digits.high, sizeof digits.low);
  // kept is never zero, so the loop ends: 7500000000000000 takes count from 16 to 2.
  for (; kept % 10 == 0; kept /= 10) --digits.count;
}

}  // namespace

std::string ExactExpansion(double magnitude, int& exponent) {
  // magnitude = mantissa * 2^binary_exponent with an odd mantissa.
  int frexp_exponent = 0;
  const double fraction = std::frexp(magnitude, &frexp_exponent);
  // A double has at most 53 significant bits, so this scaling gives a whole number and loses
  // nothing.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int binary_exponent = frexp_exponent - 53;
  const int twos = std::countr_zero(mantissa);
  mantissa >>= twos;
  binary_exponent += twos;

  std::vector<std::uint64_t> limbs;
  for (std::uint64_t m = mantissa; m != 0; m /= kLimbBase) limbs.push_back(m % kLimbBase);
  int decimal_shift = 0;
  if (binary_exponent >= 0) {
    for (int left = binary_exponent; left > 0; left -= kTwoStep) {
      MultiplyLimbs(limbs, std::uint64_t{1} << std::min(left, kTwoStep));
    }
  } else {
    // For 0.75 the mantissa is 3 and q is 2: 3 * 25 = 75, shifted by -2, gives E=0.
    decimal_shift = binary_exponent;  // m * 2^-q = m * 5^q * 10^-q
    for (int left = -binary_exponent; left > 0; left -= kFiveStep) {
      std::uint64_t factor = 1;
      for (int i = std::min(left, kFiveStep); i > 0; --i) factor *= 5;
      MultiplyLimbs(limbs, factor);
    }
  }
  std::string text(limbs.size() * kLimbDigits, '0');
  char* group = text.data() + text.size();
  for (std::uint64_t limb : limbs) {
    group -= kLimbDigits;
    for (int i = kLimbDigits - 1; i >= 0; --i, limb /= 10) group[i] = static_cast<char>('0' + limb % 10);
  }
  // The top limb's padding must go before the size is taken, and the trailing zeros only after it,
  // since they count toward the exponent: 1000 gives E=4, then "1".
  text.erase(0, text.find_first_not_of('0'));
  exponent = static_cast<int>(text.size()) + decimal_shift;
  text.erase(text.find_last_not_of('0') + 1);
  return text;
}

void ExactDigitsOfDouble(double magnitude, DecimalDigits& digits) {
  ExactDigits(magnitude, false, digits);
}

void ExactDigitsOfSingle(float magnitude, DecimalDigits& digits) {
  ExactDigits(static_cast<double>(magnitude), true, digits);
}

std::string NumberTextExact(float value) {
  char text[kMaxNumberTextLength];
  return std::string(text, FormatFloating(text, value, ExactDigitsOfSingle));
}

std::string NumberTextExact(double value) {
  char text[kMaxNumberTextLength];
  return std::string(text, FormatFloating(text, value, ExactDigitsOfDouble));
}

}  // namespace wegplot
