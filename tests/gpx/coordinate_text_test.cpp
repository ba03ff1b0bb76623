/*
 * Checks the two ways a GPX coordinate is read: into hemisphere, degrees and minutes rounded to a
 * chosen number of decimals, and into a plain double. The first is written back as text for the
 * tables and compared with whole-number arithmetic on random values. The second must match a
 * reference reader bit for bit on random texts. Further tables hold the limits, the accepted forms
 * and the refusals, after which the caller's value must be unchanged.
 */
#include "gpx/coordinate_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

namespace wegplot::gpx {
namespace {

constexpr auto kLat = CoordinateAxis::kLatitude;
constexpr auto kLon = CoordinateAxis::kLongitude;

// Reading and writing need the same decimals, because the rounded minutes are kept as a count of
// the last decimal: 40.25 at 3 decimals is 40 degrees and 15000 units, written as 15.000. A
// refused text gives "(invalid)", which matches no expected output.
std::string Formatted(std::string_view text, CoordinateAxis axis, int decimals) {
  Coordinate c;
  if (ReadCoordinate(text, axis, decimals, c) != CoordinateCheck::kValid) return "(invalid)";
  std::string out;
  AppendCoordinate(out, c, axis, decimals);
  return out;
}

// The sign is settled after rounding: -0.000008 degrees are 0.00048', which rounds to zero and so
// reads E, while -0.000009 are 0.00054', which rounds to 0.001' and stays W.
TEST(Coordinate, HemisphereDegreesAndRoundedMinutes) {
  struct Case {
    const char* text;
    CoordinateAxis axis;
    int decimals;
    const char* out;
  };
  const Case cases[] = {
      {"40.25", kLat, 3, "N40 15.000"},
      {"-75.5", kLon, 3, "W075 30.000"},
      {"-12.575", kLat, 3, "S12 34.500"},
      {"8.812", kLon, 3, "E008 48.720"},
      {"0", kLat, 3, "N00 00.000"},
      {"-0", kLon, 3, "E000 00.000"},
      // Values that round to zero are never a negative zero.
      {"-0.0000001", kLat, 3, "N00 00.000"},
      {"-0.000008", kLon, 3, "E000 00.000"},
      {"-0.000009", kLon, 3, "W000 00.001"},
      // Ties round away from zero on both sides: 0.000025 degrees are
      // 0.0015' -> 0.002'; a hair less gives 0.001'.
      {"0.000025", kLat, 3, "N00 00.002"},
      {"-0.000025", kLat, 3, "S00 00.002"},
      {"0.00002499999999999999999999", kLat, 3, "N00 00.001"},
      {"-0.00002500000000000000000001", kLon, 3, "W000 00.002"},
      // Up to 18 decimals are worked out in one number, more digit by digit.
      {"0.000025000000000000", kLat, 3, "N00 00.002"},
      {"0.000024999999999999", kLat, 3, "N00 00.001"},
      {"0.0000249999999999999", kLat, 3, "N00 00.001"},
      {"-0.0000250000000000000", kLat, 3, "S00 00.002"},
      {"0.000000025", kLat, 6, "N00 00.000002"},
      {"0.000000008333", kLat, 6, "N00 00.000000"},
      // Carries into the degrees: 59.9995' -> 60.000' -> the next degree.
      {"10.999991666666666667", kLat, 3, "N11 00.000"},
      {"10.99999", kLat, 3, "N10 59.999"},
      {"-10.99999999", kLon, 3, "W011 00.000"},
      {"179.9999999", kLon, 3, "E180 00.000"},
      {"10.99999999", kLat, 6, "N10 59.999999"},
      {"10.9999999999", kLat, 6, "N11 00.000000"},
      {"90", kLat, 3, "N90 00.000"},
      {"-90.000", kLat, 3, "S90 00.000"},
      {"180", kLon, 3, "E180 00.000"},
      {"-180", kLon, 4, "W180 00.0000"},
      {"1.5", kLon, 5, "E001 30.00000"},
      // The forms GPX allows.
      {" \t40.25\r\n ", kLat, 3, "N40 15.000"},
      {"+40.25", kLat, 3, "N40 15.000"},
      {".5", kLat, 3, "N00 30.000"},
      {"-.5", kLat, 3, "S00 30.000"},
      {"5.", kLat, 3, "N05 00.000"},
      {"000040.2500000000000000000000000", kLat, 3, "N40 15.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Formatted(c.text, c.axis, c.decimals), c.out) << c.text << " at " << c.decimals;
  }
}

TEST(Coordinate, RejectsWhatIsNotAGpxDecimalOrOutOfRange) {
  struct Case {
    const char* text;
    CoordinateAxis axis;
    CoordinateCheck check;
  };
  // The range is judged on the text as given, not on the rounded result: 90.0000001 would round to
  // 90 00.000 at 3 decimals and is still refused. The 23 nines are more than 64 bits hold and must
  // count as out of range, not wrap round to a small number.
  const Case cases[] = {
      {"", kLat, CoordinateCheck::kNotADecimal},
      {"  ", kLat, CoordinateCheck::kNotADecimal},
      {".", kLat, CoordinateCheck::kNotADecimal},
      {"-", kLat, CoordinateCheck::kNotADecimal},
      {"1e5", kLat, CoordinateCheck::kNotADecimal},
      {"4.0E1", kLat, CoordinateCheck::kNotADecimal},
      {"1.2.3", kLat, CoordinateCheck::kNotADecimal},
      {"+-1", kLat, CoordinateCheck::kNotADecimal},
      {"--1", kLat, CoordinateCheck::kNotADecimal},
      {"0x1A", kLat, CoordinateCheck::kNotADecimal},
      {"1 2", kLat, CoordinateCheck::kNotADecimal},
      {"12,5", kLat, CoordinateCheck::kNotADecimal},
      {"nan", kLat, CoordinateCheck::kNotADecimal},
      {"inf", kLon, CoordinateCheck::kNotADecimal},
      {"90.0000001", kLat, CoordinateCheck::kOutOfRange},
      {"-90.5", kLat, CoordinateCheck::kOutOfRange},
      {"91", kLat, CoordinateCheck::kOutOfRange},
      {"180.0000001", kLon, CoordinateCheck::kOutOfRange},
      {"-181", kLon, CoordinateCheck::kOutOfRange},
      {"99999999999999999999999", kLon, CoordinateCheck::kOutOfRange},
  };
  for (const Case& c : cases) {
    // No reading yields the hemisphere 'X', so finding it afterwards shows that the refusal did
    // not set it.
    Coordinate out{'X', 7, 7};
    EXPECT_EQ(ReadCoordinate(c.text, c.axis, 3, out), c.check) << c.text;
    EXPECT_EQ(out.hemisphere, 'X') << c.text << ": left alone";
  }
}

// Against a plain integer computation for texts of nine decimals, which
// fit exactly: the minutes are |v| * 60 * 10^D, rounded half up.
TEST(Coordinate, AgreesWithWholeNumberArithmeticOnRandomValues) {
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(20260614);
  constexpr std::int64_t kNano = 1'000'000'000;
  for (int decimals = kMinDecimals; decimals <= kMaxDecimals; ++decimals) {
    std::int64_t unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    for (int i = 0; i < 20000; ++i) {
      // The remainder runs from 0 to 360 * kNano, so both -180 and 180 can come up. The cast to a
      // signed type comes before the subtraction, which would otherwise wrap for western values.
      const std::int64_t nanodegrees =
          static_cast<std::int64_t>(random() % (2 * 180 * kNano + 1)) - 180 * kNano;
      const std::int64_t magnitude = nanodegrees < 0 ? -nanodegrees : nanodegrees;
      // The sign is written apart, as -0.5 has a whole part of 0 that cannot carry it. Adding
      // kNano and dropping the leading 1 keeps the zeros of the fraction: 5000000 becomes
      // 1005000000, then "005000000".
      const std::string text = (nanodegrees < 0 ? "-" : "") + std::to_string(magnitude / kNano) +
                               "." + std::to_string(kNano + magnitude % kNano).substr(1);
      // At six decimals 180 degrees come to 1.08e19, more than a signed 64-bit integer holds.
      const __int128 scaled = static_cast<__int128>(magnitude) * 60 * unit;
      // Doubling both sides adds the half without a fraction: 0.000025 degrees at 3 decimals scale
      // to 1.5e9, and (3e9 + 1e9) / 2e9 is 2. Working on the magnitude makes ties go away from
      // zero on both sides.
      const auto units = static_cast<std::int64_t>((2 * scaled + kNano) / (2 * kNano));

      Coordinate c;
      ASSERT_EQ(ReadCoordinate(text, kLon, decimals, c), CoordinateCheck::kValid) << text;
      EXPECT_EQ(c.degrees, units / (60 * unit)) << text;
      EXPECT_EQ(static_cast<std::int64_t>(c.minute_units), units % (60 * unit)) << text;
      EXPECT_EQ(c.hemisphere, units == 0 || nanodegrees > 0 ? 'E' : 'W') << text;
    }
  }
}

}  // namespace
}  // namespace wegplot::gpx

namespace wegplot::gpx {
namespace {

// The one-pass reader against ReadCoordinate and from_chars, bit for bit,
// over texts as devices write them and the odd ones: blanks, signs, leading
// and trailing zeros, 17 to 25 digits (both sides of the fast path's
// bound), values at and beyond the limits, stray characters.
TEST(Degrees, AgreeWithTheReferenceBitForBit) {
  std::mt19937_64 random(20270104);
  const char kOdd[] = " \t+-.e0x,";
  auto digits = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  // Counted once per axis, so two million texts give up to four million; the check at the end
  // keeps the comparison from passing on refusals alone.
  int fast_valid = 0;
  for (int i = 0; i < 2'000'000; ++i) {
    std::string text;
    if (random() % 8 == 0) text += " \t\r\n"[random() % 4];
    if (random() % 3 == 0) text += random() % 2 ? '-' : '+';
    // Shape 0 may have no digit before the point, shape 1 has up to 25 decimals, and shape 3
    // leaves out the point half the time, so that its later digits lengthen the whole number.
    const int shape = static_cast<int>(random() % 4);
    const int whole = shape == 0 ? static_cast<int>(random() % 4) : 1 + static_cast<int>(random() % 3);
    text += whole == 3 && random() % 2 ? std::string(random() % 2 ? "180" : "90") : digits(whole);
    if (shape != 3 || random() % 2) text += '.';
    text += digits(static_cast<int>(random() % (shape == 1 ? 26 : 12)));
    // The 9 leaves out the string's closing null, and size() + 1 lets the character land at the
    // very end too.
    if (random() % 16 == 0) text.insert(random() % (text.size() + 1), 1, kOdd[random() % 9]);
    if (random() % 8 == 0) text += ' ';
    for (const CoordinateAxis axis : {kLat, kLon}) {
      // Both start from the same value, so if just one reader writes to its output on a refusal,
      // the bits differ.
      double fast = 1234.5, reference = 1234.5;
      const CoordinateCheck fast_check = ReadDegrees(text, axis, fast);
      ASSERT_EQ(fast_check, ReadDegreesByReference(text, axis, reference)) << '"' << text << '"';
      // Comparing bits tells -0.0 from 0.0, which == would take as equal.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(reference))
          << '"' << text << '"';
      fast_valid += fast_check == CoordinateCheck::kValid;
    }
  }
  EXPECT_GT(fast_valid, 2'000'000);  // most texts were positions, not refusals
}

TEST(Degrees, EdgesOfTheForm) {
  struct Case {
    const char* text;
    CoordinateAxis axis;
    CoordinateCheck check;
    double value;  // when valid
  };
  // The long 0.1 has 34 decimals and must still give the nearest double. The latitude just above
  // 90 would become exactly 90 as a double, so the limit has to be checked on the digits.
  const Case cases[] = {
      {" 47.1234567891 ", kLat, CoordinateCheck::kValid, 47.1234567891},
      {"+.5", kLon, CoordinateCheck::kValid, 0.5},
      {"-0", kLat, CoordinateCheck::kValid, -0.0},
      {"12.", kLat, CoordinateCheck::kValid, 12},
      {"-180.000", kLon, CoordinateCheck::kValid, -180},
      {"0.1000000000000000055511151231257827", kLat, CoordinateCheck::kValid, 0.1},
      {"180.01", kLon, CoordinateCheck::kOutOfRange, 0},
      {"90.0000000000000000000001", kLat, CoordinateCheck::kOutOfRange, 0},
      {"1e1", kLat, CoordinateCheck::kNotADecimal, 0},
      {"+", kLat, CoordinateCheck::kNotADecimal, 0},
  };
  for (const Case& c : cases) {
    double out = 7;
    EXPECT_EQ(ReadDegrees(c.text, c.axis, out), c.check) << c.text;
    // A refused text must leave the 7 in place; the value column of those rows is not used.
    const double expected = c.check == CoordinateCheck::kValid ? c.value : 7;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(out), std::bit_cast<std::uint64_t>(expected)) << c.text;
  }
}

}  // namespace
}  // namespace wegplot::gpx
