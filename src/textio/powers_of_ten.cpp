#include "textio/powers_of_ten.h"

namespace wegplot {
namespace {

constexpr Wide kWideMax = ~Wide{0};

// Each table holds every power that its type can: the next one would not fit.
static_assert(kWidePowersOfTen[kMaxWidePowerOfTen] > kWideMax / 10);
static_assert(kPowersOfTen[kMaxPowerOfTen64] > UINT64_MAX / 10);
static_assert(kPowersOfFive[kMaxPowerOfFive] > kWideMax / 5);

// The views are the table's values: 5^k * 2^k = 10^k, past 10^38 too, and
// the doubles are exact up to 10^22 only.
constexpr bool FivesMakeTens() {
  for (int k = 0; k <= kMaxWidePowerOfTen; ++k) {
    if ((kPowersOfFive[k] << k) != kWidePowersOfTen[k]) return false;
  }
  for (int k = kMaxWidePowerOfTen + 1; k <= kMaxPowerOfFive; ++k) {
    if (kPowersOfFive[k] != kPowersOfFive[k - 1] * 5) return false;
  }
  return true;
}
static_assert(FivesMakeTens());
static_assert(kExactPowersOfTen[kMaxExactPowerOfTen] == 1e22);
static_assert(kPowersOfFive[kMaxExactPowerOfTen] < (Wide{1} << 53) &&
              kPowersOfFive[kMaxExactPowerOfTen + 1] > (Wide{1} << 53));
static_assert(NearestPowerOfTen(23) == 1e23 && NearestPowerOfTen(24) == 1e24 &&
              NearestPowerOfTen(38) == 1e38 && NearestPowerOfTen(-8) == 1e-8 &&
              NearestPowerOfTen(-22) == 1e-22);

}  // namespace
}  // namespace wegplot
