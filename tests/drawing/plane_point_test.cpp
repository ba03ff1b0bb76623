#include "drawing/plane_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "input/record_parsers.h"
#include "platform/failure.h"
#include "support/failure_code.h"
#include "textio/number_text.h"
#include "textio/read_number.h"

namespace wegplot {
namespace {

using testing::CodeOf;

// The unit factors of the four distance units.
constexpr double kUnitFactors[] = {1.0, 0.62137, 0.53961, 3280.8};

Projection MakeProjection(double min_lat, double max_lat, double min_lon, double max_lon,
                          double factor, double scale) {
  return SetUpProjection(Extents{min_lat, max_lat, min_lon, max_lon}, factor, scale);
}

// The latitude pass 2 reads for a position written as hemisphere, degrees
// and minutes: parsed as pass 1 does, through the point file's number text.
//   LatitudeOf(false, 47, "15.123") -> 47.25205
double LatitudeOf(bool south, int degrees, const std::string& minutes) {
  const double parsed = PositionFromTexts(std::to_string(degrees), minutes, south);
  char text[kMaxNumberTextLength];
  return ReadNumber(std::string_view(text, FormatNumberText(text, parsed)));
}

// "12.345" from 12345 thousandths of a minute at 3 decimals.
std::string MinutesText(std::int64_t units, int decimals) {
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  std::string fraction = std::to_string(units % scale);
  fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
  return std::to_string(units / scale) + "." + fraction;
}

// The X of one position both ways, bit for bit (a zero's sign included),
// and how often the fast path had to give way.
struct Comparison {
  std::int64_t points = 0;
  std::int64_t fallbacks = 0;
  std::int64_t mismatches = 0;
  std::string first_mismatch;

  void Check(const Projection& p, double latitude, double longitude) {
    ++points;
    const std::optional<float> fast = FastPlaneX(p, latitude, longitude);
    if (!fast) {
      ++fallbacks;
      return;
    }
    const float expected = ExactPlaneX(p, latitude, longitude);
    if (std::bit_cast<std::uint32_t>(*fast) == std::bit_cast<std::uint32_t>(expected)) return;
    if (mismatches++ == 0) {
      first_mismatch = "at " + NumberText(latitude) + ", " + NumberText(longitude) + ": fast " +
                       NumberText(*fast) + ", exact " + NumberText(expected);
    }
  }
};

void ExpectAgreement(const Comparison& c, const char* what) {
  EXPECT_EQ(c.mismatches, 0) << what << ": " << c.first_mismatch;
  // The bound is some 10^-7 of a single's step wide: a fast path that gives
  // way more often than this is not doing its work.
  EXPECT_LE(c.fallbacks, c.points / 10000 + 2) << what << ": " << c.fallbacks << " of "
                                                << c.points;
}

// Every latitude text with `decimals` decimals of a minute from `from` to
// `to` whole degrees, in one hemisphere; the longitude of each comes from a
// fixed sequence across the extents, so every latitude meets another X.
struct Band {
  const char* name;
  int decimals;
  int from_degrees;
  int to_degrees;  // exclusive, and not above 90 (the poles are cases of their own)
  bool south;
  double min_lon, max_lon;
};

// The latitude bands and decimals of the data a drawing meets: walks and
// hikes near 46-47 N at 3 decimals, drives between 35 and 65 N at 4, ships
// at 60-70 N at 5, the whole globe at 1 to 6, and the last degree before
// the poles, where the cosine is smallest against its argument's error.
constexpr Band kBands[] = {
    {"globe 1 N", 1, 0, 90, false, -180.0, 180.0},
    {"globe 1 S", 1, 0, 90, true, -180.0, 180.0},
    {"globe 2 N", 2, 0, 90, false, -180.0, 180.0},
    {"globe 2 S", 2, 0, 90, true, -180.0, 180.0},
    {"walk 3", 3, 46, 48, false, 8.3, 8.8},
    {"globe 3 S", 3, 0, 90, true, -180.0, 180.0},
    {"trip 4", 4, 35, 65, false, -5.0, 25.0},
    {"ship 5", 5, 60, 70, false, -180.0, 180.0},
    {"north pole 5", 5, 89, 90, false, 0.0, 1.0},
    {"globe 6", 6, 0, 90, false, -180.0, 180.0},
    {"south pole 6", 6, 89, 90, true, -180.0, 180.0},
};

// A band holds up to 5.4 * 10^9 texts: each degree gives a run of
// consecutive texts, together at most this many a band (or as many as
// WEGPLOT_SWEEP_TEXTS asks), from a minute that moves from degree to degree.
constexpr std::int64_t kTextsPerBand = 600000;

std::int64_t TextsPerBand() {
  const char* asked = std::getenv("WEGPLOT_SWEEP_TEXTS");
  return asked != nullptr ? std::max<std::int64_t>(std::atoll(asked), 1) : kTextsPerBand;
}

TEST(PlanePointTest, EveryLatitudeTextOfTheDataAgreesWithTheExactPath) {
  const std::int64_t texts = TextsPerBand();
  for (const Band& band : kBands) {
    std::int64_t per_minute = 1;
    for (int i = 0; i < band.decimals; ++i) per_minute *= 10;
    const std::int64_t per_degree = 60 * per_minute;
    const int degrees = band.to_degrees - band.from_degrees;
    const std::int64_t run = std::min(per_degree, std::max<std::int64_t>(texts / degrees, 1));
    const double min_lat = band.south ? -band.to_degrees : band.from_degrees;
    const Projection p =
        MakeProjection(min_lat, min_lat + degrees, band.min_lon, band.max_lon, 1.0, 1.0);
    std::minstd_rand longitudes(static_cast<unsigned>(band.decimals));
    std::uniform_real_distribution<double> lon(band.min_lon, band.max_lon);
    Comparison c;
    for (int degree = band.from_degrees; degree < band.to_degrees; ++degree) {
      const std::int64_t first = (degree * 37 % 60) * per_minute;
      for (std::int64_t i = 0; i < run; ++i) {
        const std::int64_t units = (first + i) % per_degree;
        c.Check(p, LatitudeOf(band.south, degree, MinutesText(units, band.decimals)),
                lon(longitudes));
      }
    }
    ExpectAgreement(c, band.name);
    std::printf("%-14s %9lld texts, %5lld fell back\n", band.name,
                static_cast<long long>(c.points), static_cast<long long>(c.fallbacks));
  }
}

// Random positions, units and scales, the extents around them or not.
TEST(PlanePointTest, RandomPositionsAgreeInEveryUnitAndScale) {
  std::mt19937_64 random(30);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Comparison c;
  for (int setting = 0; setting < 400; ++setting) {
    const double factor = kUnitFactors[setting % 4];
    const double scale = std::pow(10.0, -1.0 + 7.0 * unit(random));  // 0.1 .. 1,000,000
    const double min_lat = -90.0 + 170.0 * unit(random);
    const double min_lon = -180.0 + 350.0 * unit(random);
    const double lat_span = (90.0 - min_lat) * unit(random);
    const double lon_span = (180.0 - min_lon) * unit(random);
    const Projection p =
        MakeProjection(min_lat, min_lat + lat_span, min_lon, min_lon + lon_span, factor, scale);
    for (int i = 0; i < 10000; ++i) {
      // Mostly inside the extents; one in ten anywhere on the globe.
      const bool anywhere = i % 10 == 0;
      const double lat = anywhere ? -90.0 + 180.0 * unit(random) : min_lat + lat_span * unit(random);
      const double lon =
          anywhere ? -180.0 + 360.0 * unit(random) : min_lon + lon_span * unit(random);
      c.Check(p, lat, lon);
    }
  }
  ExpectAgreement(c, "random positions");
}

// The single nearest above `value` and the midpoint between them: a
// position whose exact result lies there is one the enclosure cannot tell.
long double MidpointAbove(float value) {
  return (static_cast<long double>(value) +
          static_cast<long double>(std::nextafter(value, INFINITY))) /
         2;
}

TEST(PlanePointTest, ResultsAtARoundingBoundaryTakeTheExactPath) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr int kCrafted = 3000;
  int gave_way = 0;
  for (int i = 0; i < kCrafted; ++i) {
    const double factor = kUnitFactors[i % 4];
    const double scale = std::pow(10.0, -1.0 + 7.0 * unit(random));
    // MinLongitude near zero and a span of 1 to 5 degrees: the crafted
    // longitude then carries its target to within a few 2^-53 of it.
    const double min_lon = -1.0 + 2.0 * unit(random);
    const Projection p = MakeProjection(0, 5, min_lon, min_lon + 5, factor, scale);
    const double lat = -80.0 + 160.0 * unit(random);  // for the cosine: anywhere
    const double lon = min_lon + 1 + 4 * unit(random);

    // A longitude whose X lands on the midpoint above its single, well
    // within the bound: (lon - MinLongitude) scaled back from that midpoint.
    const long double per_degree = static_cast<long double>(p.equatorial_radius) * kPi /
                                   (static_cast<long double>(scale) * 180) *
                                   std::cos(static_cast<long double>(lat) * kPi / 180);
    const double boundary_lon = static_cast<double>(
        min_lon + MidpointAbove(ExactPlaneX(p, lat, lon)) / per_degree);

    if (!FastPlaneX(p, lat, boundary_lon)) ++gave_way;
    Comparison c;
    c.Check(p, lat, boundary_lon);
    EXPECT_EQ(c.mismatches, 0) << c.first_mismatch;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(PlaneX(p, lat, boundary_lon)),
              std::bit_cast<std::uint32_t>(ExactPlaneX(p, lat, boundary_lon)));
  }
  // A crafted X lies within some 2^-51 of a midpoint, well inside the
  // bound: nearly every one must give way.
  EXPECT_GE(gave_way, kCrafted * 97 / 100);
}

// Inputs where the bound itself does not hold, which must give way, and the
// zeros whose sign both paths must share.
TEST(PlanePointTest, EdgesOfTheBoundGiveWayOrAgreeBitForBit) {
  const Projection p = MakeProjection(10.0, 20.0, 10.0, 20.0, 1.0, 1.0);
  struct Case {
    const char* what;
    double latitude, longitude;
    bool fast_answers;
  };
  const Case cases[] = {
      {"north pole", 90.0, 15.0, false},
      {"south pole", -90.0, 15.0, false},
      {"subnormal latitude", 1e-310, 15.0, false},
      {"latitude zero", 0.0, 15.0, true},
      {"at MinLongitude", 15.0, 10.0, true},
      {"at MinLongitude beyond the pole: -0", 100.0, 10.0, true},
      {"a longitude a hair from MinLongitude", 15.0, std::nextafter(10.0, 11.0), true},
      {"huge latitude", 1e300, 15.0, false},
      {"argument beyond any meaning", 1e20, 15.0, false},
      {"longitude beyond the single range", 15.0, 1e300, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FastPlaneX(p, c.latitude, c.longitude).has_value(), c.fast_answers) << c.what;
    const int exact_code = CodeOf([&] { ExactPlaneX(p, c.latitude, c.longitude); });
    EXPECT_EQ(CodeOf([&] { PlaneX(p, c.latitude, c.longitude); }), exact_code) << c.what;
    if (exact_code == 0) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(PlaneX(p, c.latitude, c.longitude)),
                std::bit_cast<std::uint32_t>(ExactPlaneX(p, c.latitude, c.longitude)))
          << c.what;
    }
  }
  EXPECT_TRUE(std::signbit(PlaneX(p, 100.0, 10.0)));
}

}  // namespace
}  // namespace wegplot
