// The powers of ten of the number reading and the number text: one table,
// every power of ten below 2^128, and the views the paths take of it, each
// derived from it at compile time.
//
//   kWidePowersOfTen[38]    -> 10^38, in 128 bits
//   kPowersOfTen[19]        -> 10000000000000000000, the last below 2^64
//   kPowersOfFive[55]       -> 5^55 = 10^38 / 2^38 * 10^17 / 2^17
//   kExactPowersOfTen[22]   -> 1e22, the last power of ten a double holds exactly
#pragma once

#include <array>
#include <cstdint>

namespace wegplot {

using Wide = unsigned __int128;

// 10^0 .. 10^38, all below 2^128: the one table.
inline constexpr int kMaxWidePowerOfTen = 38;
inline constexpr std::array<Wide, kMaxWidePowerOfTen + 1> kWidePowersOfTen = [] {
  std::array<Wide, kMaxWidePowerOfTen + 1> powers{};
  Wide power = 1;
  for (Wide& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// 10^0 .. 10^19, all the powers of ten below 2^64.
inline constexpr int kMaxPowerOfTen64 = 19;
inline constexpr std::array<std::uint64_t, kMaxPowerOfTen64 + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kMaxPowerOfTen64 + 1> powers{};
  for (int k = 0; k <= kMaxPowerOfTen64; ++k) {
    powers[k] = static_cast<std::uint64_t>(kWidePowersOfTen[k]);
  }
  return powers;
}();

// 5^0 .. 5^55, all below 2^128: 5^k is 10^k / 2^k, and past 10^38 the
// product of two such.  5^3 = 1000 >> 3 = 125.
inline constexpr int kMaxPowerOfFive = 55;
inline constexpr std::array<Wide, kMaxPowerOfFive + 1> kPowersOfFive = [] {
  constexpr auto five = [](int k) { return kWidePowersOfTen[k] >> k; };
  std::array<Wide, kMaxPowerOfFive + 1> powers{};
  for (int k = 0; k <= kMaxPowerOfFive; ++k) {
    powers[k] = k <= kMaxWidePowerOfTen
                    ? five(k)
                    : five(kMaxWidePowerOfTen) * five(k - kMaxWidePowerOfTen);
  }
  return powers;
}();

// 10^0 .. 10^22, the powers of ten that are exact doubles (5^22 < 2^53).
inline constexpr int kMaxExactPowerOfTen = 22;
inline constexpr std::array<double, kMaxExactPowerOfTen + 1> kExactPowersOfTen = [] {
  std::array<double, kMaxExactPowerOfTen + 1> powers{};
  for (int k = 0; k <= kMaxExactPowerOfTen; ++k) {
    powers[k] = static_cast<double>(kWidePowersOfTen[k]);
  }
  return powers;
}();

// 10^power as the double nearest to it, for power -22 to 38 (below -22 the
// reciprocal of a rounded power need not be the nearest).
//   NearestPowerOfTen(24) -> 1e24;  NearestPowerOfTen(-8) -> 1e-8
constexpr double NearestPowerOfTen(int power) {
  return power >= 0 ? static_cast<double>(kWidePowersOfTen[power])
                    : 1 / static_cast<double>(kWidePowersOfTen[-power]);
}

}  // namespace wegplot
