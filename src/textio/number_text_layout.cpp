#include "textio/number_text_layout.h"

#include <cstring>

namespace wegplot {
namespace {

// The 16 digit characters, d1 in the lowest byte, moved and stored whole:
// no copy of a length known only at run time.
using Characters = unsigned __int128;

Characters Load(const DecimalDigits& digits) {
  return (Characters{digits.low} << 64) | digits.high;
}

void Store(char* out, Characters characters) { std::memcpy(out, &characters, sizeof characters); }

constexpr Characters kZeroCharacters = (Characters{kEightZeroCharacters} << 64) | kEightZeroCharacters;

}  // namespace

std::size_t LayFixed(char* out, const DecimalDigits& digits) {
  const int n = digits.count;
  const int e = digits.exponent;
  const Characters characters = Load(digits);
  if (e <= 0) {
    // ".", -e zeros (at most 16 - n), the digits over the zeros beyond.
    out[0] = '.';
    Store(out + 1, kZeroCharacters);
    if (n <= 8) {
      std::memcpy(out + 1 - e, &digits.high, sizeof digits.high);
    } else {
      Store(out + 1 - e, characters);
    }
    return static_cast<std::size_t>(1 - e + n);
  }
  if (e < n) {
    // The digits from d(e+1) on move up one place for the point; d16 moves
    // out of the 16 stored and is put after them. Coordinates have the point
    // among the first eight.
    std::uint64_t first = digits.high;
    std::uint64_t second = digits.low;
    if (e < 8) {
      second = (second << 8) | (first >> 56);
      first = WithPoint(first, e);
    } else {
      second = WithPoint(second, e - 8);
    }
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + 8, &second, sizeof second);
    out[16] = static_cast<char>(digits.low >> 56);
    return static_cast<std::size_t>(n + 1);
  }
  // The digits and their zeros up to E, at most 16.
  Store(out, characters);
  return static_cast<std::size_t>(e);
}

std::size_t LayExponent(char* out, const DecimalDigits& digits, char letter) {
  const int n = digits.count;
  char* p = out;
  *p++ = static_cast<char>(digits.high & 0xFF);
  if (n > 1) {
    *p = '.';
    Store(p + 1, Load(digits) >> 8);
    p += n;
  }
  *p++ = letter;
  int power = digits.exponent - 1;
  *p++ = power < 0 ? '-' : '+';
  if (power < 0) power = -power;
  if (power >= 100) {
    *p++ = static_cast<char>('0' + power / 100);
    power %= 100;
  }
  *p++ = static_cast<char>('0' + power / 10);
  *p++ = static_cast<char>('0' + power % 10);
  return static_cast<std::size_t>(p - out);
}

}  // namespace wegplot
