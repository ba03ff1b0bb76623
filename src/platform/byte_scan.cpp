#include "platform/byte_scan.h"

namespace wegplot {

int LeadingDigitsBytewise(std::uint64_t characters, std::uint64_t& value) {
  int count = 0;
  value = 0;
  for (; count < 8; ++count) {
    const auto c = static_cast<unsigned char>(characters >> (8 * count));
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return count;
}

}  // namespace wegplot
