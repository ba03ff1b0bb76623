#include "drawing/placement.h"

#include <gtest/gtest.h>

namespace wegplot {
namespace {

// On a plotted map the sizes follow the scale and the unit alone; without a
// plot scale they are shares of the box's larger span.
TEST(Placement, PlotSizesAreThoseOnPaperAndSharesFollowTheExtents) {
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
  const SymbolSizes<double> wide = SizesFor({0, 8000, 0, 5000});
  EXPECT_DOUBLE_EQ(wide.label_height, 120);
  EXPECT_DOUBLE_EQ(wide.waypoint_radius, 40);
  const SymbolSizes<double> tall = SizesFor({0, 10, 0, 400});
  EXPECT_DOUBLE_EQ(tall.label_height, 6);
  EXPECT_DOUBLE_EQ(tall.mark_size, 0.2);
}

}  // namespace
}  // namespace wegplot
