#include "gpx/coordinate_text.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>

#include "textio/powers_of_ten.h"

namespace wegplot::gpx {

namespace {

constexpr int kMinutesPerDegree = 60;
// Integer parts are read only as far as they can still be in range.
constexpr std::uint64_t kIntegerCap = 1000;
// Fractions of up to this many digits are worked out in one 64-bit
// number; longer ones digit by digit.
constexpr std::size_t kShortFractionDigits = 18;
static_assert(kShortFractionDigits <= kMaxPowerOfTen64, "their powers of ten fit 64 bits");

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The text [p, end) without the XML blanks at its ends.
void TrimBlanks(const char*& p, const char*& end) {
  while (p < end && IsXmlBlank(*p)) ++p;
  while (end > p && IsXmlBlank(end[-1])) --end;
}

// The same, and past its sign: true for a minus.  " -4.5" -> "4.5", true
bool TakeSign(const char*& p, const char*& end) {
  TrimBlanks(p, end);
  if (p < end && (*p == '-' || *p == '+')) return *p++ == '-';
  return false;
}

// "000102...99": the two digits of 0 to 99.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes `value` in exactly `width` digits, zero-padded, at `out`; `value`
// must fit. Returns the end.
char* PutDigits(char* out, std::uint64_t value, int width) {
  int i = width;
  for (; i >= 2; i -= 2) {
    const std::size_t pair = 2 * static_cast<std::size_t>(value % 100);
    value /= 100;
    out[i - 2] = kDigitPairs[pair];
    out[i - 1] = kDigitPairs[pair + 1];
  }
  if (i == 1) out[0] = static_cast<char>('0' + value % 10);
  return out + width;
}

}  // namespace

CoordinateCheck ReadCoordinate(std::string_view text, CoordinateAxis axis, int decimals,
                               Coordinate& out) {
  const char* p = text.data();
  const char* end = p + text.size();
  const bool negative = TakeSign(p, end);
  const char* const whole_begin = p;
  std::uint64_t degrees = 0;
  for (; p < end && IsDigit(*p); ++p) {
    if (degrees < kIntegerCap) degrees = degrees * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  const bool has_whole = p != whole_begin;
  const char* fraction = p;
  // The fraction's digits as a whole number; used only while they are at
  // most kShortFractionDigits, so the wrap-around of longer ones is moot.
  std::uint64_t fraction_value = 0;
  if (p < end && *p == '.') {
    fraction = ++p;
    for (; p < end && IsDigit(*p); ++p) {
      fraction_value = fraction_value * 10 + static_cast<std::uint64_t>(*p - '0');
    }
  }
  const char* const fraction_end = p;
  if (p != end || (!has_whole && fraction == fraction_end)) return CoordinateCheck::kNotADecimal;

  const std::uint64_t limit = axis == CoordinateAxis::kLatitude ? kMaxLatitude : kMaxLongitude;
  if (degrees > limit ||
      (degrees == limit && std::any_of(fraction, fraction_end, [](char c) { return c != '0'; }))) {
    return CoordinateCheck::kOutOfRange;
  }

  // minutes * 10^decimals = fraction * 60 * 10^decimals, exactly, rounded
  // half away from zero.
  const std::size_t decimal_places = static_cast<std::size_t>(decimals);
  const std::uint64_t scale = kMinutesPerDegree * kPowersOfTen[decimal_places];
  const std::size_t digits = static_cast<std::size_t>(fraction_end - fraction);
  std::uint64_t fraction_units = 0;
  bool round_up = false;
  if (digits <= kShortFractionDigits) {
    // With F the digits as a whole number: F / 10^digits * 60 * 10^decimals
    // = 6F / 10^(digits - decimals - 1), and 6F < 6 * 10^18 fits.
    const std::uint64_t six_f = 6 * fraction_value;
    if (digits <= decimal_places + 1) {
      fraction_units = six_f * kPowersOfTen[decimal_places + 1 - digits];
    } else {
      const std::uint64_t divisor = kPowersOfTen[digits - decimal_places - 1];
      fraction_units = six_f / divisor;
      round_up = 2 * (six_f % divisor) >= divisor;
    }
  } else {
    // fraction * scale worked out on the digits from the last one back, as
    // by hand: the carry that leaves the first digit is the whole part, and
    // the first digit of the product's fraction decides the rounding.
    std::uint64_t carry = 0;
    int first_product_digit = 0;
    for (const char* f = fraction_end; f-- > fraction;) {
      const std::uint64_t t = static_cast<std::uint64_t>(*f - '0') * scale + carry;
      first_product_digit = static_cast<int>(t % 10);
      carry = t / 10;
    }
    fraction_units = carry;
    round_up = first_product_digit >= 5;
  }
  const std::uint64_t units = degrees * scale + fraction_units + (round_up ? 1 : 0);

  const bool positive_side = !negative || units == 0;
  if (axis == CoordinateAxis::kLatitude) {
    out.hemisphere = positive_side ? 'N' : 'S';
  } else {
    out.hemisphere = positive_side ? 'E' : 'W';
  }
  out.degrees = static_cast<int>(units / scale);
  out.minute_units = units % scale;
  return CoordinateCheck::kValid;
}

CoordinateCheck ReadDegreesByReference(std::string_view text, CoordinateAxis axis, double& out) {
  Coordinate unused;
  const CoordinateCheck check = ReadCoordinate(text, axis, kMinDecimals, unused);
  if (check != CoordinateCheck::kValid) return check;
  const char* p = text.data();
  const char* end = p + text.size();
  TrimBlanks(p, end);
  if (*p == '+') ++p;  // from_chars takes a minus only
  const auto [stop, error] = std::from_chars(p, end, out);
  assert(error == std::errc() && stop == end);
  (void)stop;
  (void)error;
  return check;
}

CoordinateCheck ReadDegrees(std::string_view text, CoordinateAxis axis, double& out) {
  // Up to this many digits the decimal is a whole number below 2^64 over
  // a power of ten a double holds exactly; both are exact doubles when the
  // number is at most 2^53, so one division rounds once, as from_chars does.
  constexpr std::size_t kFastDigits = 19;
  // More digits before the point than this are beyond any limit.
  constexpr std::size_t kDegreeDigits = 3;
  static_assert(kMaxLongitude < kIntegerCap && kIntegerCap == 1000);
  constexpr std::uint64_t kExactWhole = std::uint64_t{1} << 53;
  const char* p = text.data();
  const char* end = p + text.size();
  const bool negative = TakeSign(p, end);
  const char* const whole_begin = p;
  while (p < end && *p == '0') ++p;  // leading zeros count for nothing
  const char* const significant = p;
  std::uint64_t number = 0;  // the digits as a whole number while at most kFastDigits
  for (; p < end && IsDigit(*p); ++p) number = number * 10 + static_cast<std::uint64_t>(*p - '0');
  const auto whole_digits = static_cast<std::size_t>(p - significant);
  const bool has_whole = p != whole_begin;
  const std::uint64_t degrees = whole_digits <= kDegreeDigits ? number : kIntegerCap;
  const char* fraction = p;
  if (p < end && *p == '.') {
    fraction = ++p;
    for (; p < end && IsDigit(*p); ++p) number = number * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  const char* const fraction_end = p;
  const auto decimals = static_cast<std::size_t>(fraction_end - fraction);
  if (p != end || (!has_whole && decimals == 0)) return CoordinateCheck::kNotADecimal;
  const std::uint64_t limit = axis == CoordinateAxis::kLatitude ? kMaxLatitude : kMaxLongitude;
  if (degrees > limit ||
      (degrees == limit && std::any_of(fraction, fraction_end, [](char c) { return c != '0'; }))) {
    return CoordinateCheck::kOutOfRange;
  }
  if (whole_digits + decimals > kFastDigits || number > kExactWhole ||
      decimals >= kExactPowersOfTen.size()) {
    return ReadDegreesByReference(text, axis, out);
  }
  const double magnitude = static_cast<double>(number) / kExactPowersOfTen[decimals];
  out = negative ? -magnitude : magnitude;
  return CoordinateCheck::kValid;
}

char* WriteCoordinate(char* out, const Coordinate& coordinate, CoordinateAxis axis,
                      int decimals) {
  const std::uint64_t unit = kPowersOfTen[static_cast<std::size_t>(decimals)];
  *out++ = coordinate.hemisphere;
  out = PutDigits(out, static_cast<std::uint64_t>(coordinate.degrees),
                  axis == CoordinateAxis::kLatitude ? 2 : 3);
  *out++ = ' ';
  out = PutDigits(out, coordinate.minute_units / unit, 2);
  *out++ = '.';
  return PutDigits(out, coordinate.minute_units % unit, decimals);
}

void AppendCoordinate(std::string& line, const Coordinate& coordinate, CoordinateAxis axis,
                      int decimals) {
  char text[kMaxCoordinateText];
  line.append(text, static_cast<std::size_t>(WriteCoordinate(text, coordinate, axis, decimals) - text));
}

}  // namespace wegplot::gpx
