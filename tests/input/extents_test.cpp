#include "input/extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace wegplot {
namespace {

TEST(UpdateExtents, FollowsThePointsFromTheUnsetState) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;  // latitude, longitude
    Extents expected;
  };
  // The expected values are minimum and maximum latitude, then minimum and maximum longitude. A
  // first point at 0,0 leaves four zeros, which still reads as unset, so {10, 20} then sets all
  // limits.
  const Case cases[] = {
      {"one point", {{36.2, -115.3}}, {36.2, 36.2, -115.3, -115.3}},
      {"widening in every direction",
       {{36.2, -115.3}, {36.0, -115.0}, {36.5, -116.0}},
       {36.0, 36.5, -116.0, -115.0}},
      {"a first point at 0,0 is not taken", {{0, 0}, {10, 20}}, {10, 10, 20, 20}},
      {"0,0 before and after", {{0, 0}, {0, 0}, {-1, 2}}, {-1, -1, 2, 2}},
      {"latitude 0 sets the extents, a later 0,0 is included",
       {{0, 5}, {2, 7}, {0, 0}},
       {0, 2, 0, 7}},
      {"one shared latitude", {{45, 1}, {45, 3}, {45, 2}}, {45, 45, 1, 3}},
      {"points on the current limits change nothing",
       {{1, 1}, {2, 2}, {1, 2}, {2, 1}},
       {1, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Extents extents;
    for (const auto& [latitude, longitude] : c.points) UpdateExtents(extents, latitude, longitude);
    EXPECT_EQ(extents.min_latitude, c.expected.min_latitude);
    EXPECT_EQ(extents.max_latitude, c.expected.max_latitude);
    EXPECT_EQ(extents.min_longitude, c.expected.min_longitude);
    EXPECT_EQ(extents.max_longitude, c.expected.max_longitude);
  }
}

TEST(UpdateExtents, TestsAllFourValuesForTheUnsetState) {
  // Three zeros and one non-zero value are a set state: the point widens
  // the extents instead of replacing them.
  Extents extents{0.0, 0.0, 0.0, 7.0};
  // Latitude 3 raises the maximum and longitude -1 lowers the minimum, while 0 and 7 stay.
  // Replacing would have given 3, 3, -1, -1.
  UpdateExtents(extents, 3.0, -1.0);
  EXPECT_EQ(extents.min_latitude, 0.0);
  EXPECT_EQ(extents.max_latitude, 3.0);
  EXPECT_EQ(extents.min_longitude, -1.0);
  EXPECT_EQ(extents.max_longitude, 7.0);
}

TEST(UpdateExtents, AnEqualValueIsNotStored) {
  // -0 equals +0, so it must not replace the limit it equals.
  Extents extents;
  // Longitude 5 makes this a set state, so the second point is compared with the limits. The sign
  // bit is tested because -0.0 == 0.0 would hide the change.
  UpdateExtents(extents, 0.0, 5.0);
  UpdateExtents(extents, -0.0, 5.0);
  EXPECT_FALSE(std::signbit(extents.min_latitude));
  EXPECT_FALSE(std::signbit(extents.max_latitude));
}

}  // namespace
}  // namespace wegplot

namespace wegplot {
namespace {

// The centre of the smallest range that holds the longitudes, which may
// cross 180; ties keep the range that does not.
TEST(CoverCentre, OfTheSmallestRange) {
  const struct {
    std::vector<double> longitudes;
    double centre;
  } cases[] = {
      {{8.5, 9.5}, 9.0},
      {{9.5, 8.5, 9.0}, 9.0},
      {{-179.99, 179.99}, 180.0},
      {{179.99, -179.99, -179.5}, -179.755},
      {{170, -170}, 180.0},
      {{-179, 1}, -89.0},
      {{-10, 10, 179, -179}, 85.5},
      {{-180, 180}, 180.0},
      {{0.25}, 0.25},
  };
  for (const auto& c : cases) {
    LongitudeCover cover;
    for (double longitude : c.longitudes) CoverLongitude(cover, longitude);
    EXPECT_NEAR(CoverCentre(cover).value(), c.centre, 1e-9)
        << ::testing::PrintToString(c.longitudes);
  }
  EXPECT_FALSE(CoverCentre(LongitudeCover{}).has_value());
}

}  // namespace
}  // namespace wegplot
