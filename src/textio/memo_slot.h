// The slot of a key in a fixed direct-mapped memo table of 2^slot_bits
// slots: the key times 2^64 divided by the golden ratio, top bits kept
// (multiplicative hashing), which spreads the nearby values of a track
// (positions that differ in their last bits) over the whole table.
//   MemoSlot(0, 14) -> 0;  MemoSlot(1, 14) -> 10125 (0x9E3779B97F4A7C15 >> 50)
#pragma once

#include <cstddef>
#include <cstdint>

namespace wegplot {

inline constexpr std::uint64_t kGoldenRatioMultiplier = 0x9E3779B97F4A7C15ULL;

constexpr std::size_t MemoSlot(std::uint64_t key, int slot_bits) {
  return static_cast<std::size_t>((key * kGoldenRatioMultiplier) >> (64 - slot_bits));
}

// A key for an empty slot of a memo keyed by the bits of a double: a NaN
// pattern that no number read from text ever has.
inline constexpr std::uint64_t kNeverReadDoubleBits = 0x7FF8DEADBEEF0001ULL;

}  // namespace wegplot
