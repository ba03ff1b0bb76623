// The machine's tricks for going over bytes, each beside a portable form
// that gives the same answers (and that the tests hold it to):
//
//   FindCarriageReturnOrNul("ab\r\0")  -> 2    sixteen bytes at a time
//   HasLoneLineFeed("A\r\nB\n", -1)    -> true  sixty-four bytes a round
//   ClassifyBytes("a ,\r...")          -> blanks 0b1010, spaces 0b10, commas 0b100
//   LeadingDigits("47.25 ,x")          -> 2    eight characters a word
//   EightDigitsValue("12345678")       -> 12345678
//   LeadingDigitsValue("47.25 ,x", 2)  -> 47
//   EightHexDigits(0x4047c000)         -> "4047c000"
//   EightHexDigitsValue("4047c000")    -> 0x4047c000; "4047C000" -> none
//
// A word holds eight characters in memory order, the first in the lowest
// byte (so on a little-endian machine, a word loaded straight from the text).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wegplot {

// Where the first CR or NUL in `bytes` is, or its size, byte by byte.
//   "ab\r\0" -> 2;  "a\0b\r" -> 1;  "ab" -> 2
inline std::size_t FindCarriageReturnOrNulBytewise(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\0') ++at;
  return at;
}

// The same: where the machine has 16-byte vectors, sixteen bytes at a time
// while sixteen remain, each block's hits as a 16-bit mask.
inline std::size_t FindCarriageReturnOrNul(std::string_view bytes) {
  std::size_t at = 0;
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 16;
  for (; bytes.size() - at >= kBlock; at += kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(block, _mm_setzero_si128())));
    if (hits != 0) return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(hits)));
  }
#endif
  return at + FindCarriageReturnOrNulBytewise(bytes.substr(at));
}

// Where the blanks, the spaces and the commas are among 64 bytes: bit i
// stands for byte i. A blank is any byte from NUL to the space (unsigned).
//   "a ,\r" + 60 x "x" -> blanks 0b1010, spaces 0b0010, commas 0b0100
struct ByteClasses {
  std::uint64_t blanks = 0;
  std::uint64_t spaces = 0;
  std::uint64_t commas = 0;
};
inline constexpr std::size_t kClassifiedBytes = 64;

// The classes byte by byte. REQUIRES: kClassifiedBytes bytes readable at `bytes`.
ByteClasses ClassifyBytesBytewise(const char* bytes);

// The same: where the machine has 16-byte vectors, sixteen bytes at a time.
// REQUIRES: kClassifiedBytes bytes readable at `bytes`.
inline ByteClasses ClassifyBytes(const char* bytes) {
#if defined(__SSE2__)
  ByteClasses classes;
  constexpr std::size_t kBlock = 16;
  for (std::size_t at = 0; at < kClassifiedBytes; at += kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i space = _mm_set1_epi8(' ');
    // An unsigned byte is at most a space when the smaller of the two is itself.
    const __m128i blank = _mm_cmpeq_epi8(_mm_min_epu8(block, space), block);
    auto bits = [&](__m128i hits) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << at;
    };
    classes.blanks |= bits(blank);
    classes.spaces |= bits(_mm_cmpeq_epi8(block, space));
    classes.commas |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8(',')));
  }
  return classes;
#else
  return ClassifyBytesBytewise(bytes);
#endif
}

// Whether `bytes` hold a LF whose previous byte is not a CR; `before` is
// the byte before the first (-1 for none). Byte by byte.
//   ("A\r\nB", -1) -> false   ("A\r\nB\n", -1) -> true   ("\n", '\r') -> false
inline bool HasLoneLineFeedBytewise(std::string_view bytes, int before) {
  int previous = before;
  for (const char c : bytes) {
    if (c == '\n' && previous != '\r') return true;
    previous = static_cast<unsigned char>(c);
  }
  return false;
}

// The same: where the machine has 16-byte vectors, four blocks a round,
// their hits joined before one test, so CR LF text costs little beside
// reading it.
inline bool HasLoneLineFeed(std::string_view bytes, int before) {
  if (bytes.empty()) return false;
  if (bytes[0] == '\n' && before != '\r') return true;
  std::size_t at = 1;  // each block's previous bytes start one before it
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 16;
  constexpr std::size_t kRound = 4 * kBlock;
  auto lone = [&](std::size_t from) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + from));
    const __m128i previous =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + from - 1));
    return _mm_andnot_si128(_mm_cmpeq_epi8(previous, _mm_set1_epi8('\r')),
                            _mm_cmpeq_epi8(here, _mm_set1_epi8('\n')));
  };
  for (; bytes.size() - at >= kRound; at += kRound) {
    const __m128i hits = _mm_or_si128(_mm_or_si128(lone(at), lone(at + kBlock)),
                                      _mm_or_si128(lone(at + 2 * kBlock), lone(at + 3 * kBlock)));
    if (_mm_movemask_epi8(hits) != 0) return true;
  }
  for (; bytes.size() - at >= kBlock; at += kBlock) {
    if (_mm_movemask_epi8(lone(at)) != 0) return true;
  }
#endif
  return HasLoneLineFeedBytewise(bytes.substr(at), static_cast<unsigned char>(bytes[at - 1]));
}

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

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;

// The eight lower-case hex digits of `value`, its highest nibble first.
inline std::uint64_t EightHexDigits(std::uint32_t value) {
  // Each nibble to a byte of its own, the lowest nibble in the lowest byte.
  std::uint64_t x = value;
  x = ((x & 0xFFFF0000) << 16) | (x & 0xFFFF);
  x = ((x & 0x0000FF000000FF00) << 8) | (x & 0x000000FF000000FF);
  x = ((x & 0x00F000F000F000F0) << 4) | (x & 0x000F000F000F000F);
  // '0' + n, and 'a' - '0' - 10 more where n > 9; no byte carries.
  const std::uint64_t above_nine = ((x + 6 * kEachByte) >> 4) & kEachByte;
  x += '0' * kEachByte + above_nine * ('a' - '0' - 10);
  return __builtin_bswap64(x);  // the highest nibble's digit to the lowest byte
}

// The value of eight lower-case hex digits, the first the highest nibble;
// false, `value` untouched, when any character is another.
inline bool EightHexDigitsValue(std::uint64_t characters, std::uint32_t& value) {
  constexpr std::uint64_t kHighBits = 0x80 * kEachByte;
  // With every byte below 0x80, b + 0x80 - c sets its high bit just when
  // b >= c, and carries into no other byte.
  auto at_least = [characters](unsigned char c) {
    return (characters + (0x80 - c) * kEachByte) & kHighBits;
  };
  const std::uint64_t digits = at_least('0') & ~at_least('9' + 1);
  const std::uint64_t letters = at_least('a') & ~at_least('f' + 1);
  if ((characters & kHighBits) != 0 || (digits | letters) != kHighBits) return false;
  std::uint64_t x = (characters & 0x0F * kEachByte) + (letters >> 7) * 9;
  // The nibbles joined, the first the highest: two to a byte, four, eight.
  x = ((x & 0x000F000F000F000F) << 4) | ((x & 0x0F000F000F000F00) >> 8);
  x = ((x & 0x000000FF000000FF) << 8) | ((x & 0x00FF000000FF0000) >> 16);
  x = ((x & 0x000000000000FFFF) << 16) | ((x & 0x0000FFFF00000000) >> 32);
  value = static_cast<std::uint32_t>(x);
  return true;
}

// EightHexDigits and EightHexDigitsValue character by character.
std::uint64_t EightHexDigitsBytewise(std::uint32_t value);
bool EightHexDigitsValueBytewise(std::uint64_t characters, std::uint32_t& value);

// LeadingDigits and LeadingDigitsValue character by character.
//   "47.25 ,x" -> count 2, value 47
int LeadingDigitsBytewise(std::uint64_t characters, std::uint64_t& value);

}  // namespace wegplot
