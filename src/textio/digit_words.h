// Decimal digits read eight at a time from a 64-bit word
// that holds eight characters in memory order, the first in the lowest byte
// (so on a little-endian machine, a word loaded straight from the text).
//
//   LeadingDigits("47.25 ,x")            -> 2
//   EightDigitsValue("12345678")         -> 12345678
//   LeadingDigitsValue("47.25 ,x", 2)    -> 47
#pragma once

#include <bit>
#include <cstdint>

namespace wegplot {

static_assert(std::endian::native == std::endian::little, "the first character is the lowest byte");

inline constexpr std::uint64_t kEightZeroDigits = 0x3030303030303030;  // "00000000"

// A byte of 0x80 set for each character that is not a digit: exact for the
// lowest such character, which meets no carry or borrow from below; above
// it the bytes may be flagged either way.
inline std::uint64_t NonDigitFlags(std::uint64_t characters) {
  return ((characters + 0x4646464646464646) | (characters - kEightZeroDigits)) &
         0x8080808080808080;
}

inline bool AllEightAreDigits(std::uint64_t characters) { return NonDigitFlags(characters) == 0; }

// How many digits open the word, 0 to 8.
inline int LeadingDigits(std::uint64_t characters) {
  const std::uint64_t flags = NonDigitFlags(characters);
  return flags == 0 ? 8 : std::countr_zero(flags) / 8;
}

// The value of eight digit characters: pairs, then quads, then all eight
// combined in the lanes of the word by three multiplications.
inline std::uint64_t EightDigitsValue(std::uint64_t characters) {
  constexpr std::uint64_t kLanes = 0x000000FF000000FF;
  constexpr std::uint64_t kHundredsAndMillions = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t kOnesAndTenThousands = 1 + (std::uint64_t{10000} << 32);
  std::uint64_t x = characters - kEightZeroDigits;
  x = x * 10 + (x >> 8);  // each even byte: the value of its pair
  x = ((x & kLanes) * kHundredsAndMillions + ((x >> 16) & kLanes) * kOnesAndTenThousands) >> 32;
  return static_cast<std::uint32_t>(x);
}

// The value of the first `count` characters (0 to 8, all digits): they move
// to the end of the word behind "0"s.
inline std::uint64_t LeadingDigitsValue(std::uint64_t characters, int count) {
  if (count == 0) return 0;
  if (count == 8) return EightDigitsValue(characters);
  const int shift = 8 * (8 - count);
  return EightDigitsValue((characters << shift) | (kEightZeroDigits >> (64 - shift)));
}

}  // namespace wegplot
