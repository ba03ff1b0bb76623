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

// On a plotted map the sizes follow the scale and the unit alone.
TEST(Placement, PlotSizesAreThoseOnPaper) {
  const double us_foot = 1200.0 / 3937;
  struct Case {
    double plot_scale, unit_metres;
    SymbolSizes<double> want;
  } plotted[] = {
      {25000, 1, {37.5, 12.5, 62.5}},
      {1000, us_foot, {1.5 / us_foot, 0.5 / us_foot, 2.5 / us_foot}},
      {100000, 0.3048, {150 / 0.3048, 50 / 0.3048, 250 / 0.3048}},
      {1, 1, {0.0015, 0.0005, 0.0025}},
  };
  for (const Case& c : plotted) {
    const SymbolSizes<double> got = PlotSizesFor(c.plot_scale, c.unit_metres);
    EXPECT_NEAR(got.waypoint_radius, c.want.waypoint_radius, 1e-9) << c.plot_scale;
    EXPECT_NEAR(got.mark_size, c.want.mark_size, 1e-9) << c.plot_scale;
    EXPECT_NEAR(got.label_height, c.want.label_height, 1e-9) << c.plot_scale;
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
