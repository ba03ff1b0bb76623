/*
 * Plain byte-by-byte loops; ClassifyBytes runs the first one itself where SSE2 is absent.
 */
#include "platform/byte_scan.h"

namespace wegplot {

ByteClasses ClassifyBytesBytewise(const char* bytes) {
  ByteClasses classes;
  for (std::size_t i = 0; i < kClassifiedBytes; ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and pass as
    // blanks.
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
    const auto c = static_cast<unsigned char>(characters >> (8 * count));
    if (c < '0' || c > '9') break;
    // "47.x" takes value through 4 to 47, then '.' stops it.
    value = value * 10 + (c - '0');
  }
  return count;
}

}  // namespace wegplot
