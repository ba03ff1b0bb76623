/*
 * Works out at compile time, for each binade FormatCommonSingle takes, the decimal exponent of its
 * lowest value and the bits from which that exponent is one higher.
 */
#include "textio/number_text_single.h"

namespace wegplot {
namespace {

// The smallest m with m * 2^-s >= 10^power, for power -3 .. 9.
constexpr std::uint64_t MantissaReaching(int power, int s) {
  if (power >= 0) return kPowersOfTen[power] << s;
  // Rounded up, so that the mantissa found does reach the power: for power -2 and s = 30,
  // 1073741824 / 100 gives 10737419.
  const std::uint64_t whole = std::uint64_t{1} << s;
  const std::uint64_t ten = kPowersOfTen[-power];
  return (whole + ten - 1) / ten;
}

}  // namespace

constexpr std::array<CommonBinade, kLastCommonBiased - kFirstCommonBiased + 1> kCommonBinades = [] {
  constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << kSingleMantissaBits;
  std::array<CommonBinade, kLastCommonBiased - kFirstCommonBiased + 1> binades{};
  for (int b = kFirstCommonBiased; b <= kLastCommonBiased; ++b) {
    const int s = kSingleScaleBias - b;
    int power = -3;
    while (MantissaReaching(power + 1, s) <= kImplicitBit) ++power;
    // 10^power <= the binade's lowest value < 10^(power + 1).
    const std::uint64_t next = MantissaReaching(power + 1, s);
    const auto first_bits = static_cast<std::uint32_t>(b) << kSingleMantissaBits;
    // Binade 140 has s = 10, so 10000 needs the mantissa 10240000, an offset of 1851392; with no
    // power inside, the bound is the next binade's first bits, which no value here reaches.
    binades[static_cast<std::size_t>(b - kFirstCommonBiased)] = {
        next < 2 * kImplicitBit ? first_bits + static_cast<std::uint32_t>(next - kImplicitBit)
                                : first_bits + static_cast<std::uint32_t>(kImplicitBit),
        power + 1};
  }
  return binades;
}();

static_assert(kCommonBinades[140 - kFirstCommonBiased].exponent == 4, "8192 has 4 digits before the point");
static_assert(kCommonBinades.back().exponent == kSinglePrecision, "2^22 .. 2^23 has 7");

}  // namespace wegplot
