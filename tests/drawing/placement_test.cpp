#include "drawing/placement.h"

#include <gtest/gtest.h>

#include "drawing/projection.h"
#include "platform/failure.h"
#include "support/failure_code.h"

namespace wegplot {
namespace {

// The sizes in a box known at the end are shares of its larger span; equal
// spans take the east-west one, as the plane does.
TEST(Placement, SizesFollowTheLargerSpanOfTheBox) {
  struct Case {
    DrawingBox<double> box;
    double reference;
  } cases[] = {
      {{0, 1000, 0, 400}, 1000},
      {{-50, 50, 200, 700}, 500},
      {{10, 20, 30, 40}, 10},
      {{5, 5, 7, 7}, 0},
  };
  for (const Case& c : cases) {
    const SymbolSizes<double> sizes = SizesFor(c.box);
    EXPECT_DOUBLE_EQ(sizes.waypoint_radius, c.reference * 0.005);
    EXPECT_DOUBLE_EQ(sizes.mark_size, c.reference * 0.0005);
    EXPECT_DOUBLE_EQ(sizes.label_height, c.reference * 0.015);
  }
}

// The plane placement places as ProjectPoint does, value for value, with
// the plot box and sizes of its projection, and fails as it does.
TEST(Placement, ThePlanePlacementIsTheProjection) {
  const Projection projection = SetUpProjection(Extents{36.0, 36.2, -115.3, -115.0}, 1.0, 1);
  const PlanePlacement plane(projection);
  double x[] = {-115.15, -115.3, -115.0, -116.0};
  double y[] = {36.1, 36.0, 36.2, 35.0};
  const double latitudes[] = {36.1, 36.0, 36.2, 35.0};
  const double longitudes[] = {-115.15, -115.3, -115.0, -116.0};
  ASSERT_EQ(plane.Place(x, y, 4), 4u);
  for (int i = 0; i < 4; ++i) {
    const PlanePoint want = ProjectPoint(projection, latitudes[i], longitudes[i]);
    EXPECT_EQ(x[i], static_cast<double>(want.x)) << i;
    EXPECT_EQ(y[i], static_cast<double>(want.y)) << i;
  }
  EXPECT_EQ(plane.Box().x_high, projection.x_high);
  EXPECT_EQ(plane.Box().y_high, projection.y_high);
  EXPECT_EQ(plane.Sizes().mark_size, projection.mark_size);
  double far_x = 0, far_y = 1e300;
  EXPECT_EQ(testing::CodeOf([&] { plane.Place(&far_x, &far_y, 1); }), kOverflow);
}

}  // namespace
}  // namespace wegplot
