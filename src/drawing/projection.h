// The plane projection: positions in degrees become X (east) and Y (north)
// in the chosen unit at scale 1:N, origin at the south-west corner of the
// extents; and the symbol sizes and plot box derived once from the extents.
// Formulas are evaluated in extended precision and rounded once where
// stored: double for radii, single for plane values and sizes.
//
//   kilometres (factor 1), 1:1, lat 36.0..36.2, lon -115.3..-115.0:
//     WaypointRadius 0.1349, MarkSize 0.01349, LabelHeight 0.4048,
//     XHigh 33.28, YHigh 22.19; (36.1, -115.15) -> X 13.49, Y 11.09
#pragma once

#include <cstddef>

#include "drawing/placement.h"
#include "input/extents.h"

namespace wegplot {

// Pi as the run computes it first, 4 x arctangent(1) in extended precision
// stored as a double: that is the double nearest pi.
inline constexpr double kPi = 3.141592653589793;

struct Projection {
  double polar_radius = 0;
  double equatorial_radius = 0;
  float waypoint_radius = 0;
  float mark_size = 0;
  float label_height = 0;
  float x_low = 0, x_high = 0, y_low = 0, y_high = 0;  // the plot box
  // Inputs kept for ProjectPoint and the header limits.
  double min_latitude = 0;
  double min_longitude = 0;
  double scale_denominator = 1;
};

struct PlanePoint {
  float x = 0;
  float y = 0;
};

struct HeaderLimits {
  float lower_x = 0, lower_y = 0, upper_x = 0, upper_y = 0;
};

// Rounds an extended-precision result once, to the single it is stored in.
// A value beyond the range of a single fails with 6, so no infinity or NaN
// is ever written.  StoreSingle(33.28...L) -> 33.28f;  1e39L -> Failure{6}
float StoreSingle(long double value);

// The radii in the unit that factor_per_km turns kilometres into, the sizes
// and the plot box. A value too large for the single it is stored in fails
// with 6.
Projection SetUpProjection(const Extents& extents, double factor_per_km, double scale_denominator);
// The point transform (drawing/plane_point.h: a fast path in double
// precision that stores the same singles as the extended formulas). Fails
// with 6 for a value beyond the range of a single.
PlanePoint ProjectPoint(const Projection& projection, double latitude, double longitude);
HeaderLimits ComputeHeaderLimits(const Projection& projection);

// The plane projection as a placement: each position by ProjectPoint, its
// X and Y singles; a value beyond a single fails with 6. The box is the
// plot box and the sizes are the projection's, both known before the first
// position.
class PlanePlacement {
 public:
  explicit PlanePlacement(const Projection& projection) : projection_(projection) {}
  std::size_t Place(double* x, double* y, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i) {
      const PlanePoint point = ProjectPoint(projection_, y[i], x[i]);
      x[i] = point.x;
      y[i] = point.y;
    }
    return count;
  }
  DrawingBox<float> Box() const {
    return {projection_.x_low, projection_.x_high, projection_.y_low, projection_.y_high};
  }
  SymbolSizes<float> Sizes() const {
    return {projection_.waypoint_radius, projection_.mark_size, projection_.label_height};
  }

 private:
  const Projection& projection_;
};
static_assert(Placement<PlanePlacement>);

}  // namespace wegplot
