#include "textio/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "textio/number_text_exact.h"
#include "textio/number_text_fast.h"
#include "textio/number_text_layout.h"
#include "textio/number_text_single.h"

namespace wegplot {
namespace {

static_assert(1 + kLayoutRoom <= kMaxNumberTextLength, "the sign position and the layout's room");

// Zero, infinity and NaN; returns 0 for every other value.
std::size_t LaySpecial(char* out, double value) {
  if (value == 0) {
    std::memcpy(out, " 0", 2);
    return 2;
  }
  if (std::isinf(value)) {
    out[0] = value < 0 ? '-' : ' ';
    std::memcpy(out + 1, "INF", 3);
    return 4;
  }
  if (std::isnan(value)) {
    std::memcpy(out, " NAN", 4);
    return 4;
  }
  return 0;
}

// The sign position, then the digits in the layout they fit.
template <typename Value, typename DigitsOf>
std::size_t FormatFloating(char* out, Value value, DigitsOf digits_of) {
  constexpr bool kSingle = sizeof(Value) == sizeof(float);
  constexpr int kPrecision = kSingle ? kSinglePrecision : kDoublePrecision;
  if (const std::size_t special = LaySpecial(out, static_cast<double>(value))) return special;
  out[0] = std::signbit(value) ? '-' : ' ';
  DecimalDigits digits;
  digits_of(std::fabs(value), digits);
  return 1 + (FitsFixedLayout(digits, kPrecision) ? LayFixed(out + 1, digits)
                                                  : LayExponent(out + 1, digits, kSingle ? 'E' : 'D'));
}

std::string AsString(const char* text, std::size_t length) { return std::string(text, length); }

// The values the common path does not take.
std::size_t FormatOtherSingle(char* out, float value) {
  return FormatFloating(out, value, FastDigitsOfSingle);
}

}  // namespace

std::size_t FormatNumberText(char* out, std::int64_t value) {
  out[0] = value < 0 ? '-' : ' ';
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) magnitude = ~magnitude + 1;
  const auto result = std::to_chars(out + 1, out + kMaxNumberTextLength, magnitude);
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

std::string NumberTextExact(float value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatFloating(text, value, ExactDigitsOfSingle));
}

std::string NumberTextExact(double value) {
  char text[kMaxNumberTextLength];
  return AsString(text, FormatFloating(text, value, ExactDigitsOfDouble));
}

}  // namespace wegplot
