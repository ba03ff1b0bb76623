#include "textio/read_number.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/failure.h"
#include "platform/byte_scan.h"
#include "textio/powers_of_ten.h"

namespace wegplot {
namespace {

// An exponent beyond this magnitude counts as this magnitude: 1E99999 is 1E32767.
constexpr int kMaxExponent = 32767;
// Largest value of the & forms: 32 bits.
constexpr std::uint64_t kMaxRadixValue = 0xFFFFFFFF;
constexpr std::uint64_t kMaxShortRadixValue = 0xFFFF;

constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

// value / 10^power, the one correctly rounded division of exact operands.
// REQUIRES: value at most 2^53, power 0 to 22.   (4725, 2) -> 47.25
double ExactQuotient(std::uint64_t value, int power) {
  assert(value <= kMaxExactMantissa && power >= 0 && power <= kMaxExactPowerOfTen);
  return static_cast<double>(value) / kExactPowersOfTen[power];
}

bool IsLeadingGap(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsInnerGap(char c) { return IsLeadingGap(c) || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text that passes over the gaps inside a decimal number.
struct GapScanner {
  std::string_view text;
  std::size_t position = 0;

  // The next character after any gaps, or '\0' at the end (a NUL in the
  // text fits no rule either, so the two need not be told apart).
  char Peek() {
    while (position < text.size() && IsInnerGap(text[position])) ++position;
    return position < text.size() ? text[position] : '\0';
  }
};

// The significant digits read so far: at most 18, kept both as a number
// and as text, "1234" -> {1234, "1234", 4}.
struct Significand {
  std::uint64_t value = 0;
  int count = 0;
  char text[kMaxSignificantDigits];
};

// significand * 10^power as the nearest double, or Failure{6} beyond the
// largest double.
double DecimalValue(const Significand& digits, int power) {
  if (digits.value < kMaxExactMantissa && power >= -kMaxExactPowerOfTen && power <= kMaxExactPowerOfTen) {
    // One correctly rounded operation on exact operands.
    return power < 0 ? ExactQuotient(digits.value, -power)
                     : static_cast<double>(digits.value) * kExactPowersOfTen[power];
  }
  char text[32];  // "123456789012345678e-32767" at most
  std::memcpy(text, digits.text, static_cast<std::size_t>(digits.count));
  char* end = text + digits.count;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, power).ptr;
  double value = 0;
  const auto result = std::from_chars(text, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    if (digits.count + power > 0) Raise(kOverflow);  // at least 1: too large
    return 0;                                         // below every double
  }
  return value;
}

// After "&": &H1F -> 31, &O17 and &17 -> 15, &HFFFF -> -1, &HFFFF& -> 65535.
// A sign before the digits negates the two's-complement reading: &H-1F -> -31.
NumberReading ReadRadixNumber(std::string_view text) {
  std::size_t i = 0;
  int base = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  bool any_digit = false;
  bool too_large = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    if (digit >= base) break;
    any_digit = true;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > kMaxRadixValue) {
      too_large = true;
      value = 0;  // keeps the arithmetic bounded; the digits still end the number
    }
  }
  if (too_large) Raise(kOverflow);
  const bool long_form = i < text.size() && text[i] == '&';
  std::int64_t reading;
  if (value <= kMaxShortRadixValue && !long_form) {
    reading = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  } else {
    reading = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  if (negative) reading = -reading;
  return {static_cast<double>(reading), any_digit};
}

// The type mark after a number: "#" and "!" change nothing; "%" and "&" ask
// for a whole number (digits, no point, no exponent) of 16 or 32 bits, else
// Failure{13}. "5%" passes, "5.5%" and "40000%" fail.
bool AsksForWhole(char mark) { return mark == '%' || mark == '&'; }

void CheckWholeRange(char mark, double value) {
  const double low = mark == '%' ? std::numeric_limits<std::int16_t>::min()
                                 : std::numeric_limits<std::int32_t>::min();
  const double high = mark == '%' ? std::numeric_limits<std::int16_t>::max()
                                  : std::numeric_limits<std::int32_t>::max();
  if (value < low || value > high) Raise(kTypeMismatch);
}

// Reads the run of digits at p into value (value * 10 + digit each, which
// wraps past 19 digits alike whether taken one or eight at a time) and
// returns its end. "1234567890x" -> value 1234567890, at "x".
inline const char* TakeDigits(const char* p, const char* end, std::uint64_t& value) {
  constexpr std::uint64_t kTenToTheEighth = 100000000;
  while (end - p >= 8) {
    std::uint64_t characters;
    std::memcpy(&characters, p, sizeof characters);
    if (!AllEightAreDigits(characters)) break;
    value = value * kTenToTheEighth + EightDigitsValue(characters);
    p += 8;
  }
  while (p != end && IsDigit(*p)) value = value * 10 + static_cast<std::uint64_t>(*p++ - '0');
  return p;
}

// The shapes of nearly every number the program reads: an optional sign,
// digits with at most one point among them, an optional exponent with E,
// and nothing after. Up to 19 digits worth at most 2^53 and no exponent: one
// correctly rounded division by an exact power of ten. Otherwise, up to 18
// significant digits: the library's correctly rounded reading of the same
// decimal.
// "-115.15" -> -115.15; "1.5e3" -> 1500; "12 3", "2D-2", "5%" -> false (the
// general reading).
bool ReadCleanNumber(std::string_view text, NumberReading& reading) {
  // Digits that always fit a 64-bit integer: 10^19 - 1 < 2^64.
  constexpr std::size_t kMaxIntegerDigits = 19;
  const std::size_t size = text.size();
  // A clean text has no leading gaps, so the window starts at its first
  // character; a longer text is cut by the window, which the general
  // reading applies.
  if (size > kMaxNumberCharacters) return false;
  const char* const begin = text.data();
  const char* const end = begin + size;
  const char* p = begin;
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* const body = p;
  // Digits before and after the point; value wraps past 19 digits, and is
  // used only for at most 19.
  std::uint64_t value = 0;
  p = TakeDigits(p, end, value);
  std::size_t digits = static_cast<std::size_t>(p - body);
  std::size_t fraction = 0;
  const bool point = p != end && *p == '.';
  if (point) {
    const char* const first = ++p;
    p = TakeDigits(p, end, value);
    fraction = static_cast<std::size_t>(p - first);
    digits += fraction;
  }
  if (digits == 0) return false;
  if (p == end) {
    reading.whole = !point;
    // At most 19 digits, so the fraction's power of ten is an exact double.
    static_assert(kMaxIntegerDigits <= kMaxExactPowerOfTen);
    if (digits <= kMaxIntegerDigits && value <= kMaxExactMantissa) {
      const double result =
          fraction == 0 ? static_cast<double>(value) : ExactQuotient(value, static_cast<int>(fraction));
      reading.value = value == 0 ? 0.0 : (negative ? -result : result);
      return true;
    }
  } else {
    if (*p != 'E' && *p != 'e') return false;
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    const char* const exponent_digits = p;
    while (p != end && IsDigit(*p)) ++p;
    if (p == exponent_digits || p != end) return false;
    reading.whole = false;
  }
  // Leading zeros are not significant: "0.000123" has three significant digits.
  std::size_t leading_zeros = 0;
  for (const char* k = body; k != end && (*k == '0' || *k == '.'); ++k) {
    if (*k == '0') ++leading_zeros;
  }
  if (digits - leading_zeros > static_cast<std::size_t>(kMaxSignificantDigits)) return false;
  double result = 0;
  const auto parsed = std::from_chars(body, end, result);
  // Beyond the range of a double the general reading decides.
  if (parsed.ec != std::errc() || parsed.ptr != end) return false;
  reading.value = result == 0 ? 0.0 : (negative ? -result : result);
  return true;
}

}  // namespace

NumberReading ReadNumberDetailed(std::string_view text) {
  NumberReading clean;
  if (ReadCleanNumber(text, clean)) return clean;
  return ReadNumberByRules(text);
}

NumberReading ReadNumberByRules(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsLeadingGap(text[start])) ++start;
  if (start < text.size() && text[start] == '&') return ReadRadixNumber(text.substr(start + 1));

  GapScanner scan{text.substr(start, kMaxNumberCharacters)};
  bool negative = false;
  char c = scan.Peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++scan.position;
  }

  // Mantissa: up to 18 significant digits, scaled by `power`.
  Significand digits;
  int power = 0;
  bool any_digit = false;
  bool point = false;
  auto take_digit = [&](char digit) {
    any_digit = true;
    if (digits.count == 0 && digit == '0') {
      if (point) --power;  // a leading zero only places the digits
    } else if (digits.count < kMaxSignificantDigits) {
      digits.value = digits.value * 10 + static_cast<std::uint64_t>(digit - '0');
      digits.text[digits.count++] = digit;
      if (point) --power;
    } else if (!point) {
      ++power;  // dropped, but still a place before the point
    }
  };
  for (;;) {
    const std::string_view& t = scan.text;
    while (scan.position < t.size() && IsDigit(t[scan.position])) take_digit(t[scan.position++]);
    c = scan.Peek();
    if (IsDigit(c)) continue;
    if (c != '.' || point) break;
    point = true;
    ++scan.position;
  }

  bool exponent = false;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    exponent = true;
    ++scan.position;
    bool exponent_negative = false;
    c = scan.Peek();
    if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      ++scan.position;
    }
    int magnitude = 0;
    for (c = scan.Peek(); IsDigit(c); c = scan.Peek()) {
      ++scan.position;
      magnitude = std::min(magnitude * 10 + (c - '0'), kMaxExponent);
    }
    power += exponent_negative ? -magnitude : magnitude;
  }

  const bool whole = any_digit && !point && !exponent;
  // The type mark is judged before the value: "1E400%" is a type mismatch.
  const char mark = scan.Peek();
  if (AsksForWhole(mark) && !whole) Raise(kTypeMismatch);
  NumberReading reading;
  reading.whole = whole;
  if (digits.value != 0) {
    reading.value = DecimalValue(digits, power);
    if (negative) reading.value = -reading.value;
  }
  if (AsksForWhole(mark)) CheckWholeRange(mark, reading.value);
  return reading;
}

double ReadNumber(std::string_view text) { return ReadNumberDetailed(text).value; }

}  // namespace wegplot
