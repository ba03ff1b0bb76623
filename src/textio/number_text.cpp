#include "textio/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace wegplot {
namespace {

using Wide = unsigned __int128;

// Significant digits kept of any floating value before a single is cut.
constexpr int kKeptDigits = 16;
constexpr int kSinglePrecision = 7;
constexpr int kDoublePrecision = 16;

// base^0 .. base^max_power; PowersOf<10, 2>() -> {1, 10, 100}.
template <unsigned base, int max_power>
constexpr std::array<Wide, max_power + 1> PowersOf() {
  std::array<Wide, max_power + 1> powers{};
  Wide power = 1;
  for (Wide& p : powers) {
    p = power;
    power *= base;
  }
  return powers;
}

// 10^0 .. 10^38, all below 2^128.
constexpr int kMaxWidePower = 38;
constexpr std::array<Wide, kMaxWidePower + 1> kTens = PowersOf<10, kMaxWidePower>();

// 5^0 .. 5^55, all below 2^128, and for each the largest mantissa whose
// product with it still fits 128 bits.
constexpr int kMaxFivePower = 55;
constexpr std::array<Wide, kMaxFivePower + 1> kFives = PowersOf<5, kMaxFivePower>();
constexpr std::array<Wide, kMaxFivePower + 1> kFiveLimits = [] {
  std::array<Wide, kMaxFivePower + 1> limits{};
  for (int i = 0; i <= kMaxFivePower; ++i) limits[i] = ~Wide{0} / kFives[i];
  return limits;
}();

constexpr std::uint64_t Ten(int power) { return static_cast<std::uint64_t>(kTens[power]); }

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

// Decimal digits of a positive value: 1 -> 1, 10^38 -> 39.
int DigitCount(Wide value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  const int bits = high != 0 ? 128 - std::countl_zero(high)
                             : 64 - std::countl_zero(static_cast<std::uint64_t>(value));
  const int count = ((bits * 1233) >> 12) + 1;  // 1233 / 4096 ~ log10(2)
  return value < kTens[count - 1] ? count - 1 : count;
}

// The significant digits of a positive value as laid out: text[0..count),
// no trailing zero, the value being 0.d1d2... times 10 to the power exponent.
// 1/3 -> "3333333333333333", 0; 1E+16 -> "1", 17.
struct Digits {
  char text[kKeptDigits];
  int count;
  int exponent;
};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// From 16 digits held as a number in [10^15, 10^16): a single cut to 7 by
// its d8, trailing zeros dropped, the rest written.
// 2500000000000000, E=0 -> "25"; single 9999999500000000, E=0 -> "1", E=1.
Digits DigitsOfSignificand(std::uint64_t value, int exponent, bool single) {
  int count = kKeptDigits;
  if (single) {
    constexpr std::uint64_t kCut = 1000000000;  // 10^(16 - 7)
    value = value / kCut + (value % kCut >= kCut / 2 ? 1 : 0);
    count = kSinglePrecision;
    if (value == Ten(kSinglePrecision)) {
      value = Ten(kSinglePrecision - 1);
      ++exponent;
    }
  }
  // Up to 15 zeros in steps of 8, 4, 2, 1; constant divisors stay cheap.
  auto drop = [&](std::uint64_t ten, int step) {
    if (count > step && value % ten == 0) {
      value /= ten;
      count -= step;
    }
  };
  drop(100000000, 8);
  drop(10000, 4);
  drop(100, 2);
  drop(10, 1);
  Digits digits;
  digits.count = count;
  digits.exponent = exponent;
  int i = count;
  for (; i >= 2; i -= 2) {
    std::memcpy(digits.text + i - 2, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (i == 1) digits.text[0] = static_cast<char>('0' + value);
  return digits;
}

// From 16 digit characters: a single cut to 7 by d8, carrying through
// nines; then trailing zeros dropped. "9999999500000000", E=0 -> "1", E=1.
void FinishDigitText(Digits& digits, bool single) {
  digits.count = kKeptDigits;
  if (single) {
    const bool round_up = digits.text[kSinglePrecision] >= '5';
    digits.count = kSinglePrecision;
    int i = kSinglePrecision - 1;
    if (round_up) {
      while (i >= 0 && digits.text[i] == '9') digits.text[i--] = '0';
      if (i >= 0) {
        ++digits.text[i];
      } else {
        digits.text[0] = '1';
        digits.count = 1;
        ++digits.exponent;
      }
    }
  }
  while (digits.count > 1 && digits.text[digits.count - 1] == '0') --digits.count;
}

// The exact fast path: when the whole expansion fits 128 bits, as
// m * 2^e or as m * 5^q (the digits of m * 2^-q, moved q places), the 16
// digits come from one division. Half up needs only the 17th digit:
// 12345670009765625 (1234567.0009765625) -> 1234567000976563.
// Every exact tie (17 digits, the last a 5) takes this path: it is m * 2^-q
// with q at most 24 and m below 2^53, far inside 128 bits.
bool DigitsByIntegers(double magnitude, bool single, Digits& out) {
  const BinaryParts parts = SplitDouble(magnitude);
  Wide expansion;
  int shift = 0;
  if (parts.exponent >= 0) {
    if (std::bit_width(parts.mantissa) + parts.exponent > 128) return false;
    expansion = Wide{parts.mantissa} << parts.exponent;
  } else {
    if (-parts.exponent > kMaxFivePower || parts.mantissa > kFiveLimits[-parts.exponent]) {
      return false;
    }
    expansion = Wide{parts.mantissa} * kFives[-parts.exponent];
    shift = parts.exponent;
  }
  int count = DigitCount(expansion);
  std::uint64_t significand;
  if (count > kKeptDigits) {
    const Wide divisor = kTens[count - kKeptDigits - 1];
    const std::uint64_t seventeen =
        (expansion >> 64) == 0
            ? static_cast<std::uint64_t>(expansion) / static_cast<std::uint64_t>(divisor)
            : static_cast<std::uint64_t>(expansion / divisor);
    significand = seventeen / 10 + (seventeen % 10 >= 5 ? 1 : 0);
    if (significand == Ten(kKeptDigits)) {
      significand = Ten(kKeptDigits - 1);
      ++count;
    }
  } else {
    significand = static_cast<std::uint64_t>(expansion) * Ten(kKeptDigits - count);
  }
  out = DigitsOfSignificand(significand, count + shift, single);
  return true;
}

// A fraction m * 2^-k whose 16 digits are floor(m * 10^p / 2^k), p = 16 - E:
// exact, with the remainder deciding half up, while m * 10^p fits 128 bits
// (p at most 22, so values from about 1E-6 to 1E+16). Coordinates and most
// everyday values take this path.
// 36.1 (m = 0x120CCCCCCCCCCD, k = 47) -> 3610000000000000, E=2.
bool DigitsByScaling(double magnitude, bool single, Digits& out) {
  constexpr int kMaxScalePower = 22;
  const BinaryParts parts = SplitDouble(magnitude);
  if (parts.exponent >= 0 || parts.mantissa == 0) return false;
  const int k = -parts.exponent;
  // 2^(bits - 1) <= magnitude < 2^bits; E estimated from it, then corrected.
  const int bits = static_cast<int>(std::bit_width(parts.mantissa)) - k;
  int exponent = bits > 0 ? ((bits * 1233) >> 12) + 1 : -((-bits * 1233) >> 12);
  const std::uint64_t low = Ten(kKeptDigits - 1);
  const std::uint64_t high = Ten(kKeptDigits);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int p = kKeptDigits - exponent;
    if (p < 0 || p > kMaxScalePower) return false;
    if (k >= 128) return false;
    // 10^19 is the last power of ten below 2^64: one 64 x 64 multiply.
    const Wide scaled = p <= 19 ? Wide{parts.mantissa} * Ten(p) : Wide{parts.mantissa} * kTens[p];
    const Wide quotient = scaled >> k;
    if (quotient >= high) {
      ++exponent;
      continue;
    }
    if (quotient < low) {
      --exponent;
      continue;
    }
    std::uint64_t significand = static_cast<std::uint64_t>(quotient);
    const Wide remainder = scaled & ((Wide{1} << k) - 1);
    if (remainder >= (Wide{1} << (k - 1))) ++significand;
    if (significand == high) {
      significand = low;
      ++exponent;
    }
    out = DigitsOfSignificand(significand, exponent, single);
    return true;
  }
  return false;
}

// The rest: the library's correctly rounded 16 digits. It rounds ties to
// even, but no value left for it is a tie (see DigitsByIntegers).
Digits DigitsByLibrary(double magnitude, bool single) {
  char text[32];  // "d.ddddddddddddddde+XXX"
  const char* end = std::to_chars(text, text + sizeof text, magnitude,
                                  std::chars_format::scientific, kKeptDigits - 1).ptr;
  Digits digits;
  digits.text[0] = text[0];
  std::memcpy(digits.text + 1, text + 2, kKeptDigits - 1);
  const char* p = text + kKeptDigits + 2;  // the exponent sign
  const bool negative = *p == '-';
  int power = 0;
  for (++p; p < end; ++p) power = power * 10 + (*p - '0');
  digits.exponent = (negative ? -power : power) + 1;
  FinishDigitText(digits, single);
  return digits;
}

Digits DigitsFast(double magnitude, bool single) {
  Digits digits;
  // Scaling needs no division and is exact wherever it applies, ties
  // included; the integer path covers whole numbers and the rest of what fits
  // 128 bits.
  if (DigitsByScaling(magnitude, single, digits)) return digits;
  if (DigitsByIntegers(magnitude, single, digits)) return digits;
  return DigitsByLibrary(magnitude, single);
}

// The full decimal expansion of a finite positive double, most significant
// digit first, with its exponent: 0.75 -> "75", E=0; 2^-1074 -> 751 digits.
// Arithmetic in base 10^9 limbs, least significant first.
std::string ExactExpansion(double magnitude, int& exponent) {
  constexpr std::uint64_t kLimbBase = 1000000000;
  constexpr int kTwoStep = 29;   // 2^29 * 10^9 fits 64 bits
  constexpr int kFiveStep = 13;  // 5^13 * 10^9 fits 64 bits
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
    const std::string group = std::to_string(limbs[i]);
    text.append(9 - group.size(), '0');
    text += group;
  }
  exponent = static_cast<int>(text.size()) + decimal_shift;
  return text;
}

// The exact slow path: every digit written out, rounded by hand on d17.
Digits DigitsExactly(double magnitude, bool single) {
  Digits digits;
  std::string expansion = ExactExpansion(magnitude, digits.exponent);
  const bool round_up = expansion.size() > kKeptDigits && expansion[kKeptDigits] >= '5';
  expansion.resize(kKeptDigits, '0');
  if (round_up) {
    int i = kKeptDigits - 1;
    while (i >= 0 && expansion[i] == '9') expansion[i--] = '0';
    if (i >= 0) {
      ++expansion[i];
    } else {
      expansion[0] = '1';
      ++digits.exponent;
    }
  }
  std::memcpy(digits.text, expansion.data(), kKeptDigits);
  FinishDigitText(digits, single);
  return digits;
}

// Lays out sign and digits in the fixed or the exponent form.
// "25", E=-299, double -> "2.5D-300"; "5", E=0 -> ".5"; "1", E=17 -> "1D+16".
std::size_t Lay(char* out, bool negative, const Digits& value, int precision, char letter) {
  char* p = out;
  *p++ = negative ? '-' : ' ';
  const int n = value.count;
  const int e = value.exponent;
  if (e <= precision && e - n >= -precision) {
    if (e <= 0) {
      *p++ = '.';
      std::memset(p, '0', static_cast<std::size_t>(-e));
      p += -e;
      std::memcpy(p, value.text, static_cast<std::size_t>(n));
      p += n;
    } else if (e < n) {
      std::memcpy(p, value.text, static_cast<std::size_t>(e));
      p += e;
      *p++ = '.';
      std::memcpy(p, value.text + e, static_cast<std::size_t>(n - e));
      p += n - e;
    } else {
      std::memcpy(p, value.text, static_cast<std::size_t>(n));
      p += n;
      std::memset(p, '0', static_cast<std::size_t>(e - n));
      p += e - n;
    }
  } else {
    *p++ = value.text[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, value.text + 1, static_cast<std::size_t>(n - 1));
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
    std::memcpy(p, kDigitPairs + 2 * power, 2);
    p += 2;
  }
  return static_cast<std::size_t>(p - out);
}

// Zero, infinity and NaN; returns 0 for every other value.
std::size_t LaySpecial(char* out, double value) {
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

template <typename DigitsOf>
std::size_t FormatFloating(char* out, double value, bool single, DigitsOf digits_of) {
  if (const std::size_t special = LaySpecial(out, value)) return special;
  const Digits digits = digits_of(std::fabs(value), single);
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
  return FormatFloating(out, static_cast<double>(value), true, DigitsFast);
}

std::size_t FormatNumberText(char* out, double value) {
  return FormatFloating(out, value, false, DigitsFast);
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
  return AsString(text, FormatFloating(text, static_cast<double>(value), true, DigitsExactly));
}

std::string NumberTextExact(double value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatFloating(text, value, false, DigitsExactly));
}

}  // namespace wegplot
