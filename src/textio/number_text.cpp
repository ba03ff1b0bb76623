#include "textio/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace wegplot {
namespace {

// Significant digits kept of any floating value before a single is cut.
constexpr int kKeptDigits = 16;
constexpr int kSinglePrecision = 7;
constexpr int kDoublePrecision = 16;

constexpr std::uint64_t kTen16 = 10000000000000000ULL;
constexpr std::uint64_t kTen17 = 100000000000000000ULL;

// The significant digits of a positive value: digits[0..count) as ASCII,
// the value being 0.d1d2... times 10 to the power exponent.
struct DecimalDigits {
  char digits[kKeptDigits];
  int count;
  int exponent;
};

// A double as odd_mantissa * 2^binary_exponent (zero has mantissa 0).
struct BinaryParts {
  std::uint64_t mantissa;
  int exponent;
};

BinaryParts SplitDouble(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (mantissa != 0) {
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    exponent += zeros;
  }
  return {mantissa, exponent};
}

void WriteDigits16(char* out, std::uint64_t value) {
  for (int i = kKeptDigits - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Half-up rounding differs from the library's half-even rounding only on an
// exact tie: a value whose whole expansion has 17 significant digits, the
// last a 5. m * 2^-q (m odd, q > 0) is m * 5^q / 10^q and m * 5^q ends in 5,
// so it is a tie exactly when m * 5^q has 17 digits; a whole double either
// has at most 16 digits or too many trailing zero bits to end in 5 at the
// 17th. 2^-24 = 5.9604644775390625E-08 is a tie.
// Returns true and fills `out` with the rounded-up 16 digits on a tie.
bool RoundTieUp(double magnitude, DecimalDigits& out) {
  const BinaryParts parts = SplitDouble(magnitude);
  constexpr int kLargestTieShift = 24;  // 5^25 alone already has 18 digits
  if (parts.exponent >= 0 || parts.exponent < -kLargestTieShift) return false;
  const int shift = -parts.exponent;
  unsigned __int128 expansion = parts.mantissa;
  for (int i = 0; i < shift; ++i) expansion *= 5;
  if (expansion < kTen16 || expansion >= kTen17) return false;
  std::uint64_t kept = static_cast<std::uint64_t>(expansion / 10) + 1;
  out.exponent = 17 - shift;
  if (kept == kTen16) {
    kept = kTen16 / 10;
    ++out.exponent;
  }
  WriteDigits16(out.digits, kept);
  out.count = kKeptDigits;
  return true;
}

// 16 digits of a finite positive double, rounded half up from its exact
// value: 1/3 -> "3333333333333333", exponent 0.
void FastDigits(double magnitude, DecimalDigits& out) {
  if (RoundTieUp(magnitude, out)) return;
  // "d.ddddddddddddddde+XX": correctly rounded, and off a tie half-even and
  // half-up agree.
  char text[32];
  std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                kKeptDigits - 1);
  out.digits[0] = text[0];
  std::memcpy(out.digits + 1, text + 2, kKeptDigits - 1);
  const char* p = text + kKeptDigits + 2;  // the exponent sign
  const bool negative = *p == '-';
  int power = 0;
  for (++p; *p >= '0' && *p <= '9'; ++p) power = power * 10 + (*p - '0');
  out.exponent = (negative ? -power : power) + 1;
  out.count = kKeptDigits;
}

// Cuts 16 digits to 7 by a second half-up rounding on the 8th digit.
// "9999999500000000" E=0 -> "1" E=1.
void CutToSingle(DecimalDigits& value) {
  const bool round_up = value.digits[kSinglePrecision] >= '5';
  value.count = kSinglePrecision;
  if (!round_up) return;
  int i = kSinglePrecision - 1;
  while (i >= 0 && value.digits[i] == '9') value.digits[i--] = '0';
  if (i >= 0) {
    ++value.digits[i];
  } else {
    value.digits[0] = '1';
    value.count = 1;
    ++value.exponent;
  }
}

void DropTrailingZeros(DecimalDigits& value) {
  while (value.count > 1 && value.digits[value.count - 1] == '0') --value.count;
}

// Lays out sign and digits in the fixed or the exponent form.
// "25", E=-299, double -> "2.5D-300"; "5", E=0 -> ".5"; "1", E=17 -> "1D+16".
std::size_t Lay(char* out, bool negative, const DecimalDigits& value, int precision,
                char letter) {
  char* p = out;
  *p++ = negative ? '-' : ' ';
  const int n = value.count;
  const int e = value.exponent;
  if (e <= precision && e - n >= -precision) {
    if (e <= 0) {
      *p++ = '.';
      std::memset(p, '0', static_cast<std::size_t>(-e));
      p += -e;
      std::memcpy(p, value.digits, static_cast<std::size_t>(n));
      p += n;
    } else if (e < n) {
      std::memcpy(p, value.digits, static_cast<std::size_t>(e));
      p += e;
      *p++ = '.';
      std::memcpy(p, value.digits + e, static_cast<std::size_t>(n - e));
      p += n - e;
    } else {
      std::memcpy(p, value.digits, static_cast<std::size_t>(n));
      p += n;
      std::memset(p, '0', static_cast<std::size_t>(e - n));
      p += e - n;
    }
  } else {
    *p++ = value.digits[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, value.digits + 1, static_cast<std::size_t>(n - 1));
      p += n - 1;
    }
    *p++ = letter;
    int power = e - 1;
    *p++ = power < 0 ? '-' : '+';
    if (power < 0) power = -power;
    if (power >= 100) {
      *p++ = static_cast<char>('0' + power / 100);
      power %= 100;
    }
    *p++ = static_cast<char>('0' + power / 10);
    *p++ = static_cast<char>('0' + power % 10);
  }
  return static_cast<std::size_t>(p - out);
}

// Zero, infinity and NaN; returns 0 for every other value.
std::size_t LaySpecial(char* out, double value) {
  const char sign = std::signbit(value) ? '-' : ' ';
  if (value == 0) {
    std::memcpy(out, " 0", 2);
    return 2;
  }
  if (std::isinf(value)) {
    out[0] = sign;
    std::memcpy(out + 1, "INF", 3);
    return 4;
  }
  if (std::isnan(value)) {
    std::memcpy(out, " NAN", 4);
    return 4;
  }
  return 0;
}

// The full decimal expansion of a finite positive double, most significant
// digit first, with its exponent: 0.75 -> "75", E=0; 2^-1074 -> 751 digits.
// Arithmetic in base 10^9 limbs, least significant first.
std::string ExactExpansion(double magnitude, int& exponent) {
  constexpr std::uint64_t kLimbBase = 1000000000;
  constexpr int kTwoStep = 29;                   // 2^29 * 10^9 fits 64 bits
  constexpr int kFiveStep = 13;                  // 5^13 * 10^9 fits 64 bits
  const BinaryParts parts = SplitDouble(magnitude);
  std::vector<std::uint64_t> limbs;
  for (std::uint64_t m = parts.mantissa; m != 0; m /= kLimbBase) limbs.push_back(m % kLimbBase);
  auto multiply = [&limbs](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      const std::uint64_t product = limb * factor + carry;
      limb = product % kLimbBase;
      carry = product / kLimbBase;
    }
    for (; carry != 0; carry /= kLimbBase) limbs.push_back(carry % kLimbBase);
  };
  int decimal_shift = 0;
  if (parts.exponent >= 0) {
    for (int left = parts.exponent; left > 0; left -= kTwoStep) {
      multiply(std::uint64_t{1} << std::min(left, kTwoStep));
    }
  } else {
    decimal_shift = parts.exponent;  // m * 2^-q = m * 5^q * 10^-q
    for (int left = -parts.exponent; left > 0; left -= kFiveStep) {
      std::uint64_t factor = 1;
      for (int i = std::min(left, kFiveStep); i > 0; --i) factor *= 5;
      multiply(factor);
    }
  }
  std::string text = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    char group[10];
    const std::string part = std::to_string(limbs[i]);
    std::memset(group, '0', 9);
    std::memcpy(group + 9 - part.size(), part.data(), part.size());
    text.append(group, 9);
  }
  exponent = static_cast<int>(text.size()) + decimal_shift;
  return text;
}

void ExactDigits(double magnitude, DecimalDigits& out) {
  int exponent = 0;
  std::string expansion = ExactExpansion(magnitude, exponent);
  const bool round_up = expansion.size() > kKeptDigits && expansion[kKeptDigits] >= '5';
  expansion.resize(kKeptDigits, '0');
  if (round_up) {
    int i = kKeptDigits - 1;
    while (i >= 0 && expansion[i] == '9') expansion[i--] = '0';
    if (i >= 0) {
      ++expansion[i];
    } else {
      expansion[0] = '1';
      ++exponent;
    }
  }
  std::memcpy(out.digits, expansion.data(), kKeptDigits);
  out.count = kKeptDigits;
  out.exponent = exponent;
}

template <typename DigitsOf>
std::size_t FormatFloating(char* out, double value, bool single, DigitsOf digits_of) {
  if (const std::size_t special = LaySpecial(out, value)) return special;
  DecimalDigits digits;
  digits_of(std::fabs(value), digits);
  if (single) CutToSingle(digits);
  DropTrailingZeros(digits);
  return Lay(out, std::signbit(value), digits, single ? kSinglePrecision : kDoublePrecision,
             single ? 'E' : 'D');
}

std::string AsString(const char* text, std::size_t length) { return std::string(text, length); }

}  // namespace

std::size_t FormatNumberText(char* out, std::int64_t value) {
  out[0] = value < 0 ? '-' : ' ';
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) magnitude = ~magnitude + 1;
  const auto result = std::to_chars(out + 1, out + kMaxNumberTextLength, magnitude);
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatNumberText(char* out, float value) {
  return FormatFloating(out, static_cast<double>(value), true, FastDigits);
}

std::size_t FormatNumberText(char* out, double value) {
  return FormatFloating(out, value, false, FastDigits);
}

std::string NumberText(std::int16_t value) { return NumberText(std::int64_t{value}); }
std::string NumberText(std::int32_t value) { return NumberText(std::int64_t{value}); }

std::string NumberText(std::int64_t value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatNumberText(text, value));
}

std::string NumberText(float value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatNumberText(text, value));
}

std::string NumberText(double value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatNumberText(text, value));
}

std::string NumberTextExact(float value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatFloating(text, static_cast<double>(value), true, ExactDigits));
}

std::string NumberTextExact(double value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatFloating(text, value, false, ExactDigits));
}

}  // namespace wegplot
