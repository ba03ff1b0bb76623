/*
 * Plain loops, one character a step, that share no state. ClassifyBytes falls back on the first
 * where SSE2 is absent; the others take words apart or build them by shifts alone.
 */
#include "platform/byte_scan.h"

namespace wegplot {

ByteClasses ClassifyBytesBytewise(const char* bytes) {
  ByteClasses classes;
  for (std::size_t i = 0; i < kClassifiedBytes; ++i) {
    // Unsigned, or bytes from 0x80 up could compare as negative and count as blanks.
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c <= ' ') classes.blanks |= bit;
    if (c == ' ') classes.spaces |= bit;
    if (c == ',') classes.commas |= bit;
  }
  return classes;
}

int LeadingDigitsBytewise(std::uint64_t characters, std::uint64_t& value) {
  int count = 0;
  value = 0;
  for (; count < 8; ++count) {
    // Character 0 is the low byte, so "47.25 ,x" gives 4, then 4 * 10 + 7 = 47, and stops at the
    // point.
    const auto c = static_cast<unsigned char>(characters >> (8 * count));
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return count;
}

std::uint64_t EightHexDigitsBytewise(std::uint32_t value) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::uint64_t characters = 0;
  for (int i = 0; i < 8; ++i) {
    // For i = 0 the shift is 28: the highest nibble lands in the lowest byte.
    const auto digit = static_cast<unsigned char>(kDigits[(value >> (4 * (7 - i))) & 0xF]);
    characters |= std::uint64_t{digit} << (8 * i);
  }
  return characters;
}

bool EightHexDigitsValueBytewise(std::uint64_t characters, std::uint32_t& value) {
  std::uint32_t result = 0;
  for (int i = 0; i < 8; ++i) {
    const auto c = static_cast<unsigned char>(characters >> (8 * i));
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    result = result << 4 | digit;
  }
  // Stored only after all eight pass, so a failure leaves the caller's value alone.
  value = result;
  return true;
}

}  // namespace wegplot
