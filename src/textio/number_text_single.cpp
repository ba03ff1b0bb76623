#include "textio/number_text_single.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/number_text_digits.h"
#include "textio/number_text_layout.h"

namespace wegplot {
namespace {

// A single is m * 2^-s with m = 2^23 + its 23 stored bits and s = 150 - b
// for its biased exponent b. The binary exponents taken: 2^-7 .. 2^23, so s
// runs from 1 to 30.
constexpr int kFirstBiased = 120;
constexpr int kLastBiased = 149;
constexpr int kMantissaBits = 23;
constexpr int kScaleBias = 150;
constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << kMantissaBits;

// The decimal exponents laid out here, E = -1 .. 7 once rounded (E of the
// value itself, 10^(E-1) <= value < 10^E, may be -2 in the lowest binade:
// .0099999998 -> .01).
constexpr int kLowestExponent = -1;

// Per binade: E of its lowest value and the bits from which on the values
// reach the next power of ten (past the binade when none lies in it).
// 2^10 (b = 137): E = 4, from the bits of 10000.
struct Binade {
  std::uint32_t next_power_bits;
  int exponent;
};

// The smallest m with m * 2^-s >= 10^power, for power -3 .. 8.
constexpr std::uint64_t MantissaReaching(int power, int s) {
  if (power >= 0) return kPowersOfTen[power] << s;
  const std::uint64_t whole = std::uint64_t{1} << s;
  const std::uint64_t ten = kPowersOfTen[-power];
  return (whole + ten - 1) / ten;
}

constexpr auto kBinades = [] {
  std::array<Binade, kLastBiased - kFirstBiased + 1> binades{};
  for (int b = kFirstBiased; b <= kLastBiased; ++b) {
    const int s = kScaleBias - b;
    int power = -3;
    while (MantissaReaching(power + 1, s) <= kImplicitBit) ++power;
    // 10^power <= the binade's lowest value < 10^(power + 1).
    const std::uint64_t next = MantissaReaching(power + 1, s);
    const auto first_bits = static_cast<std::uint32_t>(b) << kMantissaBits;
    binades[static_cast<std::size_t>(b - kFirstBiased)] = {
        next < 2 * kImplicitBit ? first_bits + static_cast<std::uint32_t>(next - kImplicitBit)
                                : first_bits + static_cast<std::uint32_t>(kImplicitBit),
        power + 1};
  }
  return binades;
}();

}  // namespace

// With y = m * 10^(7-E) / 2^s the 7 digits are floor(y), raised by one when
// the 16 digits d8 .. d16 are 500000000 or more: when the fraction of y is at
// least 1/2 - 1/(2 * 10^9). That fraction is a multiple of 2^-s and s is at
// most 30, so no fraction lies between that bound and 1/2: plain half up,
// the half added before the shift. 1234.567f: m = 0x9A5225, s = 13, E = 4,
// (m * 1000 + 2^12) >> 13 = 1234567.
std::size_t FormatCommonSingle(char* out, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t magnitude = bits & 0x7FFFFFFF;
  const int b = static_cast<int>(magnitude >> kMantissaBits);
  if (static_cast<unsigned>(b - kFirstBiased) > static_cast<unsigned>(kLastBiased - kFirstBiased)) return 0;
  const Binade& binade = kBinades[static_cast<std::size_t>(b - kFirstBiased)];
  int exponent = binade.exponent + (magnitude >= binade.next_power_bits ? 1 : 0);
  const int s = kScaleBias - b;
  const std::uint64_t m = (magnitude & (kImplicitBit - 1)) | kImplicitBit;
  std::uint64_t seven =
      (m * kPowersOfTen[kSinglePrecision - exponent] + (std::uint64_t{1} << (s - 1))) >> s;
  RoundHalfUp(seven, false, kPowersOfTen[kSinglePrecision], exponent);  // 9999999.5 -> 1000000, E+1
  if (exponent < kLowestExponent || exponent > kSinglePrecision) return 0;
  const std::uint64_t characters = EightDigitCharacters(static_cast<std::uint32_t>(seven * 10));
  const int count = 8 - TrailingZeroCharacters(characters);
  std::uint64_t text;
  int length;
  if (exponent <= 0) {
    // ".d..." or ".0d...": the last digit at most 7 places after the point.
    if (count - exponent > kSinglePrecision) return 0;
    const unsigned lead = 8 * static_cast<unsigned>(1 - exponent);
    const std::uint64_t point = exponent == 0 ? std::uint64_t{'.'} : std::uint64_t{'.'} | (std::uint64_t{'0'} << 8);
    text = (characters << lead) | point;
    length = 1 - exponent + count;
  } else if (exponent < count) {
    text = WithPoint(characters, exponent);
    length = count + 1;
  } else {
    text = characters;  // the digits and their zeros up to E
    length = exponent;
  }
  out[0] = (bits >> 31) != 0 ? '-' : ' ';
  std::memcpy(out + 1, &text, sizeof text);
  return static_cast<std::size_t>(1 + length);
}

}  // namespace wegplot
