/*
 * Writes a sign position and digits into the caller's buffer; the string forms do the same through
 * a stack buffer. Integers go to the library's conversion. A single first tries
 * FormatCommonSingle, whose zero result sends it on to FormatFloating, while a double goes there
 * directly.
 */
#include "textio/number_text.h"

#include <charconv>
#include <cstring>

#include "textio/number_text_fast.h"
#include "textio/number_text_layout.h"
#include "textio/number_text_single.h"

namespace wegplot {
namespace {

static_assert(1 + kLayoutRoom <= kMaxNumberTextLength, "the sign position and the layout's room");

std::string AsString(const char* text, std::size_t length) { return std::string(text, length); }

// The values the common path does not take.
std::size_t FormatOtherSingle(char* out, float value) {
  return FormatFloating(out, value, FastDigitsOfSingle);
}

}  // namespace

std::size_t FormatNumberText(char* out, std::int64_t value) {
  out[0] = value < 0 ? '-' : ' ';
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  // Negating the unsigned copy is defined for every input: the lowest value, -2^63, gives
  // 9223372036854775808, which int64_t cannot hold.
  if (value < 0) magnitude = ~magnitude + 1;
  const auto result = std::to_chars(out + 1, out + kMaxNumberTextLength, magnitude);
  // The count runs from out, so the sign position is included: 7 gives 2.
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatNumberText(char* out, float value) {
  if (const std::size_t length = FormatCommonSingle(out, value)) return length;
  return FormatOtherSingle(out, value);
}

std::size_t FormatNumberText(char* out, double value) {
  return FormatFloating(out, value, FastDigitsOfDouble);
}

std::string NumberText(std::int16_t value) { return NumberText(std::int64_t{value}); }
std::string NumberText(std::int32_t value) { return NumberText(std::int64_t{value}); }

std::string NumberText(std::int64_t value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatNumberText(text, value));
}

std::string NumberText(float value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatNumberText(text, value));
}

std::string NumberText(double value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatNumberText(text, value));
}

}  // namespace wegplot
