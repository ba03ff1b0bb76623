#include "gpx/coordinate_text.h"

#include <array>

namespace wegplot::gpx {

namespace {

constexpr int kMinutesPerDegree = 60;
// Integer parts are read only as far as they can still be in range.
constexpr std::uint64_t kIntegerCap = 1000;
constexpr std::array<std::uint64_t, kMaxDecimals + 1> kPowersOfTen = {1,      10,      100,
                                                                      1000,   10000,   100000,
                                                                      1000000};

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Writes `value` with at least `width` digits, zero-padded, at `out`;
// returns the end.
char* PutDigits(char* out, std::uint64_t value, int width) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) *out++ = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

}  // namespace

CoordinateCheck ReadCoordinate(std::string_view text, CoordinateAxis axis, int decimals,
                               Coordinate& out) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsXmlBlank(text[begin])) ++begin;
  while (end > begin && IsXmlBlank(text[end - 1])) --end;
  text = text.substr(begin, end - begin);

  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return CoordinateCheck::kNotADecimal;
  std::uint64_t degrees = 0;
  for (char c : whole) {
    if (!IsDigit(c)) return CoordinateCheck::kNotADecimal;
    if (degrees < kIntegerCap) degrees = degrees * 10 + static_cast<std::uint64_t>(c - '0');
  }
  bool fraction_zero = true;
  for (char c : fraction) {
    if (!IsDigit(c)) return CoordinateCheck::kNotADecimal;
    fraction_zero = fraction_zero && c == '0';
  }

  const std::uint64_t limit = axis == CoordinateAxis::kLatitude ? kMaxLatitude : kMaxLongitude;
  if (degrees > limit || (degrees == limit && !fraction_zero)) return CoordinateCheck::kOutOfRange;

  // minutes * 10^decimals = fraction * M with M = 60 * 10^decimals, worked
  // out on the digits from the last one back, as by hand: the carry that
  // leaves the first digit is the whole part, and the first digit of the
  // product's fraction decides the rounding (>= .5 rounds up, so a tie goes
  // away from zero).
  const std::uint64_t scale = kMinutesPerDegree * kPowersOfTen[static_cast<std::size_t>(decimals)];
  std::uint64_t carry = 0;
  int first_product_digit = 0;
  for (std::size_t i = fraction.size(); i-- > 0;) {
    const std::uint64_t t = static_cast<std::uint64_t>(fraction[i] - '0') * scale + carry;
    if (i == 0) first_product_digit = static_cast<int>(t % 10);
    carry = t / 10;
  }
  const std::uint64_t units = degrees * scale + carry + (first_product_digit >= 5 ? 1 : 0);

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

void AppendCoordinate(std::string& line, const Coordinate& coordinate, CoordinateAxis axis,
                      int decimals) {
  const std::uint64_t unit = kPowersOfTen[static_cast<std::size_t>(decimals)];
  // "W180 59.999999" is the longest: 14 characters.
  char text[32];
  char* out = text;
  *out++ = coordinate.hemisphere;
  out = PutDigits(out, static_cast<std::uint64_t>(coordinate.degrees),
                  axis == CoordinateAxis::kLatitude ? 2 : 3);
  *out++ = ' ';
  out = PutDigits(out, coordinate.minute_units / unit, 2);
  *out++ = '.';
  out = PutDigits(out, coordinate.minute_units % unit, decimals);
  line.append(text, static_cast<std::size_t>(out - text));
}

}  // namespace wegplot::gpx
