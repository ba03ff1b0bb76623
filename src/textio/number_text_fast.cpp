#include "textio/number_text_fast.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace wegplot {
namespace {

// The largest mantissa whose product with each of 5^0 .. 5^55 still fits
// 128 bits.
constexpr std::array<Wide, kMaxPowerOfFive + 1> kFiveLimits = [] {
  std::array<Wide, kMaxPowerOfFive + 1> limits{};
  for (int i = 0; i <= kMaxPowerOfFive; ++i) limits[i] = ~Wide{0} / kPowersOfFive[i];
  return limits;
}();

constexpr std::uint64_t Ten(int power) { return kPowersOfTen[power]; }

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

// 10^-8 .. 10^24 as doubles, the range the scaling paths take.
constexpr int kMinEstimatePower = -8;
constexpr int kMaxEstimatePower = 24;
constexpr auto kTensAsDoubles = [] {
  std::array<double, kMaxEstimatePower - kMinEstimatePower + 1> tens{};
  for (int power = kMinEstimatePower; power <= kMaxEstimatePower; ++power) {
    tens[static_cast<std::size_t>(power - kMinEstimatePower)] = NearestPowerOfTen(power);
  }
  return tens;
}();

// E of a positive value, 10^(E-1) <= value < 10^E, from its binary width
// (2^(width-1) <= value < 2^width): E of 2^(width-1), or one more when the
// value reaches the next power of ten. Off by one only where the double
// nearest that power stands on the other side of the value, and outside the
// table; the callers check the digits they get and correct E.
// 1234.5 (width 11) -> 4; 999.0 (width 10) -> 3.
int EstimatedExponent(double magnitude, int width) {
  const int low = (((width - 1) * 1233) >> 12) + 1;  // 1233 / 4096 ~ log10(2)
  if (low < kMinEstimatePower || low > kMaxEstimatePower) return low;
  return low + (magnitude >= kTensAsDoubles[static_cast<std::size_t>(low - kMinEstimatePower)] ? 1 : 0);
}

// Whether digits found with an estimated E have the count they must, at
// least low and below high; if not E moves one place toward the value's and
// the caller tries again. 12345678 from E=3, P=7 -> false, E=4.
template <typename Number>
bool FitsEstimate(Number digits, std::uint64_t low, std::uint64_t high, int& exponent) {
  if (digits >= high) {
    ++exponent;
    return false;
  }
  if (digits < low) {
    --exponent;
    return false;
  }
  return true;
}

// Decimal digits of a positive value: 1 -> 1, 10^38 -> 39.
int DigitCount(Wide value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  const int bits = high != 0 ? 128 - std::countl_zero(high)
                             : 64 - std::countl_zero(static_cast<std::uint64_t>(value));
  const int count = ((bits * 1233) >> 12) + 1;  // 1233 / 4096 ~ log10(2)
  return value < kWidePowersOfTen[count - 1] ? count - 1 : count;
}

// When the whole expansion fits 128 bits, as m * 2^e or as m * 5^q (the
// digits of m * 2^-q, moved q places), the 16 digits come from one division.
// Half up needs only the 17th digit:
// 12345670009765625 (1234567.0009765625) -> 1234567000976563.
// Every exact tie (17 digits, the last a 5) takes this path: it is m * 2^-q
// with q at most 24 and m below 2^53, far inside 128 bits.
bool DigitsByIntegers(double magnitude, bool single, DecimalDigits& out) {
  const BinaryParts parts = SplitDouble(magnitude);
  Wide expansion;
  int shift = 0;
  if (parts.exponent >= 0) {
    if (static_cast<int>(std::bit_width(parts.mantissa)) + parts.exponent > 128) return false;
    expansion = Wide{parts.mantissa} << parts.exponent;
  } else {
    if (-parts.exponent > kMaxPowerOfFive || parts.mantissa > kFiveLimits[-parts.exponent]) {
      return false;
    }
    expansion = Wide{parts.mantissa} * kPowersOfFive[-parts.exponent];
    shift = parts.exponent;
  }
  int count = DigitCount(expansion);
  std::uint64_t significand;
  if (count > kKeptDigits) {
    const Wide divisor = kWidePowersOfTen[count - kKeptDigits - 1];
    const std::uint64_t seventeen =
        (expansion >> 64) == 0
            ? static_cast<std::uint64_t>(expansion) / static_cast<std::uint64_t>(divisor)
            : static_cast<std::uint64_t>(expansion / divisor);
    significand = seventeen / 10;
    RoundHalfUp(significand, seventeen % 10 >= 5, Ten(kKeptDigits), count);
  } else {
    significand = static_cast<std::uint64_t>(expansion) * Ten(kKeptDigits - count);
  }
  SetDigits(significand, count + shift, single, out);
  return true;
}

// A fraction m * 2^-k whose 16 digits are floor(m * 10^p / 2^k), p = 16 - E:
// exact, with bit k - 1 of m * 10^p deciding half up, while m * 10^p fits
// 128 bits (p at most 22, so values from about 1E-6 to 1E+16). Coordinates
// and most everyday values take this path.
// 36.1 (m = 0x120CCCCCCCCCCD, k = 47) -> 3610000000000000, E=2.
bool DigitsByScaling(double magnitude, bool single, DecimalDigits& out) {
  constexpr int kMaxScalePower = 22;
  constexpr int kMantissaBits = 52;
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> kMantissaBits);
  if (biased == 0) return false;  // zero or subnormal, far below 1E-6
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << kMantissaBits) - 1)) |
                                 (std::uint64_t{1} << kMantissaBits);
  const int k = 1075 - biased;  // magnitude = mantissa * 2^-k
  if (k <= 0 || k >= 128) return false;
  int exponent = EstimatedExponent(magnitude, kMantissaBits + 1 - k);
  const std::uint64_t low = Ten(kKeptDigits - 1);
  const std::uint64_t high = Ten(kKeptDigits);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int p = kKeptDigits - exponent;
    if (p < 0 || p > kMaxScalePower) return false;
    // 10^19 is the last power of ten below 2^64: one 64 x 64 multiply.
    const Wide scaled = p <= 19 ? Wide{mantissa} * Ten(p) : Wide{mantissa} * kWidePowersOfTen[p];
    const Wide halves = scaled >> (k - 1);
    const Wide quotient = halves >> 1;
    if (!FitsEstimate(quotient, low, high, exponent)) continue;
    std::uint64_t significand = static_cast<std::uint64_t>(quotient);
    RoundHalfUp(significand, (halves & 1) != 0, high, exponent);
    if (single) {
      SetDigits(significand, exponent, true, out);
    } else {
      SetDoubleDigits(significand, exponent, out);
    }
    return true;
  }
  return false;
}

// The rest: the library's correctly rounded 16 digits. It rounds ties to
// even, but no value left for it is a tie (see DigitsByIntegers).
void DigitsByLibrary(double magnitude, bool single, DecimalDigits& out) {
  char text[32];  // "d.ddddddddddddddde+XXX"
  const char* end = std::to_chars(text, text + sizeof text, magnitude,
                                  std::chars_format::scientific, kKeptDigits - 1).ptr;
  const char* p = text + kKeptDigits + 2;  // the exponent sign
  const bool negative = *p == '-';
  int power = 0;
  for (++p; p < end; ++p) power = power * 10 + (*p - '0');
  const int exponent = (negative ? -power : power) + 1;
  text[1] = text[0];  // d1 over the point: the 16 digits stand together
  const char* digits = text + 1;
  if (!single) {
    std::memcpy(&out.high, digits, sizeof out.high);
    std::memcpy(&out.low, digits + sizeof out.high, sizeof out.low);
    out.count = CountWithoutTrailingZeros(out.high, out.low);
    out.exponent = exponent;
    return;
  }
  std::uint64_t significand = 0;
  for (int i = 0; i < kKeptDigits; ++i) significand = significand * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  SetDigits(significand, exponent, true, out);
}

// Where the single's 16 digits are d1..d16 of x = m * 2^e and its 7 are
// floor(y) with y = x * 10^(7 - E), raised by one when d8..d16 are 500000000
// or more, that is when the fraction of y is at least 1/2 - 1/(2 * 10^9).
// For y = N / D (D a power of two or of ten, half = D / 2) and integer N, the
// remainder r = N mod D then meets r >= half - floor(half / 10^9). All of it
// fits 64 bits from about 1E-6 (m * 10^12 < 2^64) to 2^64 (m * 2^e itself).
// 1234.567f (m = 0x9A5225, e = -13) -> floor(1234567.016...) = 1234567, E=4.
bool SingleDigitsIn64Bits(float magnitude, DecimalDigits& out) {
  constexpr int kMaxScalePower = 12;
  constexpr std::uint64_t kCut = kPowersOfTen[kKeptDigits - kSinglePrecision];
  constexpr std::uint64_t kLow = kPowersOfTen[kSinglePrecision - 1];
  constexpr std::uint64_t kHigh = kPowersOfTen[kSinglePrecision];
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const int biased = static_cast<int>(bits >> 23);
  if (biased == 0) return false;  // subnormal, far below 1E-6
  const std::uint64_t mantissa = (bits & 0x7FFFFF) | 0x800000;
  const int e = biased - 150;
  int exponent = EstimatedExponent(static_cast<double>(magnitude), e + 24);
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::uint64_t seven;
    std::uint64_t remainder = 0;
    std::uint64_t half = 1;
    if (exponent <= kSinglePrecision) {
      const int p = kSinglePrecision - exponent;
      if (p > kMaxScalePower) return false;
      const std::uint64_t scaled = mantissa * kPowersOfTen[p];
      if (e >= 0) {
        if (static_cast<int>(std::bit_width(scaled)) + e > 64) return false;
        seven = scaled << e;
      } else {
        const int k = -e;
        if (k >= 64) return false;
        seven = scaled >> k;
        remainder = scaled & ((std::uint64_t{1} << k) - 1);
        half = std::uint64_t{1} << (k - 1);
      }
    } else {
      // At or above 10^7 > 2^23 the single is a whole number: e >= 0.
      if (e < 0) {
        --exponent;
        continue;
      }
      if (e + 24 > 64) return false;
      const std::uint64_t divisor = kPowersOfTen[exponent - kSinglePrecision];
      const std::uint64_t whole = mantissa << e;
      seven = whole / divisor;
      remainder = whole % divisor;
      half = divisor / 2;
    }
    if (!FitsEstimate(seven, kLow, kHigh, exponent)) continue;
    RoundHalfUp(seven, remainder >= half - half / kCut, kHigh, exponent);
    SetSingleDigits(seven, exponent, out);
    return true;
  }
  return false;
}

// The paths that are rarely taken: the integer path covers whole numbers and the rest of what
// fits 128 bits, the library all else.
void DigitsOfTheRest(double magnitude, bool single, DecimalDigits& digits) {
  if (DigitsByIntegers(magnitude, single, digits)) return;
  DigitsByLibrary(magnitude, single, digits);
}

}  // namespace

// Scaling needs no division and is exact wherever it applies, ties included.
void FastDigitsOfDouble(double magnitude, DecimalDigits& digits) {
  if (DigitsByScaling(magnitude, false, digits)) return;
  DigitsOfTheRest(magnitude, false, digits);
}

void FastDigitsOfSingle(float magnitude, DecimalDigits& digits) {
  if (SingleDigitsIn64Bits(magnitude, digits)) return;
  const auto wide = static_cast<double>(magnitude);
  if (DigitsByScaling(wide, true, digits)) return;
  DigitsOfTheRest(wide, true, digits);
}

}  // namespace wegplot
