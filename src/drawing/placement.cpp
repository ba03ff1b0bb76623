/*
 * Computes symbol sizes in drawing units, either from a plot scale and ground unit whatever the
 * extents, or as shares of a finished box's larger span.
 */
#include "drawing/placement.h"

#include <cassert>

namespace wegplot {

namespace {
constexpr double kMillimetresPerMetre = 1000;
}  // namespace

SymbolSizes<double> PlotSizesFor(double plot_scale, double unit_metres) {
  assert(plot_scale > 0 && unit_metres > 0);
  // Millimetres on paper -> the unit on the ground.
  const double per_mm = plot_scale / kMillimetresPerMetre / unit_metres;
  return {kPlotWaypointRadiusMm * per_mm, kPlotMarkSizeMm * per_mm, kPlotLabelHeightMm * per_mm};
}

SymbolSizes<double> SizesFor(const DrawingBox<double>& box) {
  const double x_span = box.x_high - box.x_low;
  const double y_span = box.y_high - box.y_low;
  // A box without extent, such as that of one point, gives sizes of zero.
  const double reference = y_span > x_span ? y_span : x_span;
  return {reference * kSymbolShares.waypoint_radius, reference * kSymbolShares.mark_size,
          reference * kSymbolShares.label_height};
}

}  // namespace wegplot
