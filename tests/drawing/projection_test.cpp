#include "drawing/projection.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/failure.h"
#include "support/failure_code.h"

namespace wegplot {
namespace {

using testing::CodeOf;

// lat 36.0..36.2, lon -115.3..-115.0: the longitude span is the larger.
Extents WorkedExtents() {
  Extents e;
  e.min_latitude = 36.0;
  e.max_latitude = 36.2;
  e.min_longitude = -115.3;
  e.max_longitude = -115.0;
  return e;
}

// Exact values derived apart from this code by tests/app/derive_golden.py
// from the projection rules (numpy's 80-bit long double, each value rounded
// once where it is stored); the test command runs it to check that they
// stand here as it derives them.
struct Derived {
  const char* name;
  double value;
};
constexpr Derived kDerived[] = {
    {"worked.polar", 0x1.8d4c096bb98c8p+12},
    {"worked.equatorial", 0x1.8ea23126e978dp+12},
    {"worked.waypoint_radius", 0x1.144fa40000000p-3},
    {"worked.mark_size", 0x1.ba190a0000000p-7},
    {"worked.label_height", 0x1.9e77760000000p-2},
    {"worked.x_high", 0x1.0a45620000000p+5},
    {"worked.y_high", 0x1.63072c0000000p+4},
    {"worked.lower_x", -0x1.aa089e0000000p+0},
    {"worked.lower_y", -0x1.1c05be0000000p+0},
    {"worked.upper_x", 0x1.1795a60000000p+5},
    {"worked.upper_y", 0x1.74c7880000000p+4},
    {"worked.x", 0x1.afbc720000000p+3},
    {"worked.y", 0x1.63072c0000000p+3},
    {"SM.polar", 0x1.edbca54981060p+11},
    {"SM.equatorial", 0x1.ef65db090003dp+11},
    {"NM.polar", 0x1.acc558f424188p+11},
    {"NM.equatorial", 0x1.ae369bb3aa91ep+11},
    {"FT.polar", 0x1.3e39c0f222920p+24},
    {"FT.equatorial", 0x1.3f4bcfde9e1b1p+24},
    {"equal_spans.mark_size", 0x1.c10e340000000p-6},
    {"wider.mark_size", 0x1.50caa60000000p-5},
    {"higher.mark_size", 0x1.c66f960000000p-5},
    {"outside.x", -0x1.164c7a0000000p+10},
    {"outside.y", -0x1.155d9a0000000p+10},
};

double DerivedValue(std::string_view name) {
  for (const Derived& d : kDerived) {
    if (d.name == name) return d.value;
  }
  ADD_FAILURE() << "no derived value " << name;
  return 0;
}

// Relative comparison for "to four significant digits".
void ExpectFourDigits(double expected, float actual, const char* what) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * 5e-4) << what;
}

TEST(ProjectionTest, WorkedExampleToFourDigits) {
  const Projection p = SetUpProjection(WorkedExtents(), 1.0, 1);
  ExpectFourDigits(0.1349, p.waypoint_radius, "waypoint radius");
  ExpectFourDigits(0.01349, p.mark_size, "mark size");
  ExpectFourDigits(0.4048, p.label_height, "label height");
  EXPECT_EQ(p.x_low, 0.0f);
  EXPECT_EQ(p.y_low, 0.0f);
  ExpectFourDigits(33.28, p.x_high, "x high");
  ExpectFourDigits(22.19, p.y_high, "y high");

  const HeaderLimits limits = ComputeHeaderLimits(p);
  ExpectFourDigits(-1.664, limits.lower_x, "lower x");
  ExpectFourDigits(-1.109, limits.lower_y, "lower y");
  ExpectFourDigits(34.95, limits.upper_x, "upper x");
  ExpectFourDigits(23.30, limits.upper_y, "upper y");

  const PlanePoint point = ProjectPoint(p, 36.1, -115.15);
  ExpectFourDigits(13.49, point.x, "x");
  ExpectFourDigits(11.09, point.y, "y");
}

// The same values to the last bit, as derived.
TEST(ProjectionTest, WorkedExampleExactValues) {
  const Projection p = SetUpProjection(WorkedExtents(), 1.0, 1);
  const HeaderLimits limits = ComputeHeaderLimits(p);
  const PlanePoint point = ProjectPoint(p, 36.1, -115.15);
  const std::pair<const char*, double> values[] = {
      {"worked.polar", p.polar_radius},
      {"worked.equatorial", p.equatorial_radius},
      {"worked.waypoint_radius", p.waypoint_radius},
      {"worked.mark_size", p.mark_size},
      {"worked.label_height", p.label_height},
      {"worked.x_high", p.x_high},
      {"worked.y_high", p.y_high},
      {"worked.lower_x", limits.lower_x},
      {"worked.lower_y", limits.lower_y},
      {"worked.upper_x", limits.upper_x},
      {"worked.upper_y", limits.upper_y},
      {"worked.x", point.x},
      {"worked.y", point.y},
  };
  for (const auto& [name, value] : values) EXPECT_EQ(value, DerivedValue(name)) << name;
  EXPECT_EQ(p.polar_radius, 6356.7523);  // kilometres: the radii as they are
  EXPECT_EQ(p.equatorial_radius, 6378.137);
}

// Pi as the run computes it first: 4 x arctangent(1) in extended precision,
// stored as a double.
TEST(ProjectionTest, PiIsTheDoubleOfFourArctangentsOfOne) {
  EXPECT_EQ(kPi, static_cast<double>(4.0L * std::atan(1.0L)));
}

// Scales chosen so that the exact value lies within a double's last place
// of halfway between two singles: evaluating in double, or rounding to
// double before single, gives the single one step lower.
TEST(ProjectionTest, ExtendedPrecisionDecidesTheLastBit) {
  struct Case {
    double scale;
    float PlanePoint::*coordinate;
    float expected;
  };
  const Case cases[] = {
      {2.0002999330703424, &PlanePoint::x, 0x1.afabdep+2f},
      {2.0008998331215939, &PlanePoint::y, 0x1.62de4ep+2f},
  };
  for (const Case& c : cases) {
    const Projection p = SetUpProjection(WorkedExtents(), 1.0, c.scale);
    const PlanePoint point = ProjectPoint(p, 36.1, -115.15);
    EXPECT_EQ(point.*c.coordinate, c.expected) << std::hexfloat << point.*c.coordinate;
  }
}

TEST(ProjectionTest, ZeroExtentsGiveZeroSizesBoxAndLimits) {
  Extents e;
  e.min_latitude = e.max_latitude = 47.5;
  e.min_longitude = e.max_longitude = 8.25;
  const Projection p = SetUpProjection(e, 0.62137, 1);
  for (float value : {p.waypoint_radius, p.mark_size, p.label_height, p.x_low, p.x_high,
                      p.y_low, p.y_high}) {
    EXPECT_EQ(value, 0.0f);
  }
  const HeaderLimits limits = ComputeHeaderLimits(p);
  for (float value : {limits.lower_x, limits.lower_y, limits.upper_x, limits.upper_y}) {
    EXPECT_EQ(value, 0.0f);
  }
  const PlanePoint point = ProjectPoint(p, 47.5, 8.25);
  EXPECT_EQ(point.x, 0.0f);
  EXPECT_EQ(point.y, 0.0f);
}

// Spans are compared in degrees: equal spans, and a region at 60 N that is
// 1 degree high and 1.5 wide, take the longitude branch (cosine of the
// mid-latitude, equatorial radius); only a strictly larger latitude span
// takes the polar one.
TEST(ProjectionTest, BranchChosenByDegreeSpans) {
  struct Case {
    const char* name;
    double min_lat, max_lat, min_lon, max_lon;
  };
  const Case cases[] = {
      {"equal_spans.mark_size", 60.0, 61.0, 10.0, 11.0},  // longitude branch
      {"wider.mark_size", 60.0, 61.0, 10.0, 11.5},        // longitude branch
      {"higher.mark_size", 60.0, 61.0, 10.0, 10.5},       // latitude branch
  };
  for (const Case& c : cases) {
    const Projection p = SetUpProjection(Extents{c.min_lat, c.max_lat, c.min_lon, c.max_lon},
                                         1.0, 1);
    EXPECT_EQ(p.mark_size, DerivedValue(c.name)) << c.name;
  }
}

TEST(ProjectionTest, UnitFactorsScaleEveryValue) {
  struct Case {
    std::string unit;
    double factor;
  };
  const Case cases[] = {{"SM", 0.62137}, {"NM", 0.53961}, {"FT", 3280.8}};
  const Projection km = SetUpProjection(WorkedExtents(), 1.0, 1);
  const PlanePoint km_point = ProjectPoint(km, 36.1, -115.15);
  const HeaderLimits km_limits = ComputeHeaderLimits(km);
  for (const auto& [unit, factor] : cases) {
    SCOPED_TRACE(unit);
    const Projection p = SetUpProjection(WorkedExtents(), factor, 1);
    EXPECT_EQ(p.polar_radius, DerivedValue(unit + ".polar"));
    EXPECT_EQ(p.equatorial_radius, DerivedValue(unit + ".equatorial"));
    const PlanePoint point = ProjectPoint(p, 36.1, -115.15);
    const HeaderLimits limits = ComputeHeaderLimits(p);
    const std::pair<float, float> pairs[] = {
        {km.waypoint_radius, p.waypoint_radius}, {km.mark_size, p.mark_size},
        {km.label_height, p.label_height},       {km.x_high, p.x_high},
        {km.y_high, p.y_high},                   {km_point.x, point.x},
        {km_point.y, point.y},                   {km_limits.lower_x, limits.lower_x},
        {km_limits.upper_y, limits.upper_y}};
    for (const auto& [in_km, in_unit] : pairs) {
      const double expected = in_km * factor;
      EXPECT_NEAR(in_unit, expected, std::fabs(expected) * 2 * FLT_EPSILON);
    }
  }
}

// At 1:1000 coordinates, sizes and box shrink a thousandfold, but the header
// margins a millionfold: the margin is divided by the scale once more.
TEST(ProjectionTest, ScaleDividesValuesAndMarginsTwice) {
  const Projection one = SetUpProjection(WorkedExtents(), 1.0, 1);
  const Projection thousand = SetUpProjection(WorkedExtents(), 1.0, 1000);
  const std::pair<float, float> pairs[] = {{one.waypoint_radius, thousand.waypoint_radius},
                                           {one.mark_size, thousand.mark_size},
                                           {one.label_height, thousand.label_height},
                                           {one.x_high, thousand.x_high},
                                           {one.y_high, thousand.y_high}};
  for (const auto& [at_one, at_thousand] : pairs) {
    EXPECT_NEAR(at_thousand, at_one / 1000.0, at_one / 1000.0 * 2 * FLT_EPSILON);
  }
  const PlanePoint p1 = ProjectPoint(one, 36.1, -115.15);
  const PlanePoint p1000 = ProjectPoint(thousand, 36.1, -115.15);
  EXPECT_NEAR(p1000.x, p1.x / 1000.0, p1.x / 1000.0 * 2 * FLT_EPSILON);
  EXPECT_NEAR(p1000.y, p1.y / 1000.0, p1.y / 1000.0 * 2 * FLT_EPSILON);

  const HeaderLimits l1 = ComputeHeaderLimits(one);
  const HeaderLimits l1000 = ComputeHeaderLimits(thousand);
  const double x_margin_one = static_cast<double>(l1.upper_x) - one.x_high;
  const double x_margin_thousand = static_cast<double>(l1000.upper_x) - thousand.x_high;
  // The upper limit is stored as a single, so its margin is known only to
  // a last place of that single.
  EXPECT_NEAR(x_margin_thousand, x_margin_one / 1e6, 2 * FLT_EPSILON * l1000.upper_x);
  // The lower limit is the margin alone (the box starts at 0).
  EXPECT_NEAR(l1000.lower_y, l1.lower_y / 1e6, 4 * FLT_EPSILON * -l1.lower_y / 1e6);
}

TEST(ProjectionTest, PointsOnTheMinimaLieOnTheAxes) {
  const Projection p = SetUpProjection(WorkedExtents(), 0.53961, 2.5);
  EXPECT_EQ(ProjectPoint(p, 36.2, -115.3).x, 0.0f);
  EXPECT_EQ(ProjectPoint(p, 36.0, -115.0).y, 0.0f);
  EXPECT_GT(ProjectPoint(p, 36.2, -115.3).y, 0.0f);
  EXPECT_GT(ProjectPoint(p, 36.0, -115.0).x, 0.0f);
}

// A first point at 0,0 is left out of the extents; it maps to 10 degrees of
// arc west and south of the origin, written as computed.
TEST(ProjectionTest, PointOutsideTheExtentsGoesNegative) {
  Extents e{10.0, 10.0, 10.0, 10.0};
  const Projection p = SetUpProjection(e, 1.0, 1);
  EXPECT_EQ(p.mark_size, 0.0f);
  const PlanePoint point = ProjectPoint(p, 0.0, 0.0);
  EXPECT_NEAR(point.x, -1113.195, 0.001);
  EXPECT_NEAR(point.y, -1109.4625, 0.001);
  EXPECT_EQ(point.x, DerivedValue("outside.x"));
  EXPECT_EQ(point.y, DerivedValue("outside.y"));
}

TEST(ProjectionTest, ValuesBeyondSingleRangeFailWithOverflow) {
  // A span of 1e300 degrees: the sizes cannot be stored.
  Extents huge{0.0, 1e300, 0.0, 1.0};
  EXPECT_EQ(CodeOf([&] { SetUpProjection(huge, 1.0, 1); }), kOverflow);

  const Projection p = SetUpProjection(WorkedExtents(), 1.0, 1);
  EXPECT_EQ(CodeOf([&] { ProjectPoint(p, 1e300, -115.0); }), kOverflow);
  EXPECT_EQ(CodeOf([&] { ProjectPoint(p, 36.0, 1e300); }), kOverflow);

  // A plot box near the top of the single range: the margin at 1:0.1 pushes
  // the upper limits beyond it.
  Projection edge;
  edge.x_high = 3e38f;
  edge.y_high = 1.0f;
  edge.scale_denominator = 0.1;
  EXPECT_EQ(CodeOf([&] { ComputeHeaderLimits(edge); }), kOverflow);

  EXPECT_EQ(StoreSingle(static_cast<long double>(FLT_MAX)), FLT_MAX);
  EXPECT_EQ(CodeOf([] { StoreSingle(-1e39L); }), kOverflow);
}

}  // namespace
}  // namespace wegplot
