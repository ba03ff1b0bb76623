#include "drawing/projection.h"

#include <cmath>

#include "drawing/plane_point.h"
#include "platform/failure.h"

namespace wegplot {
namespace {

// Every formula is evaluated in extended precision and rounded once where it
// is stored.
using Extended = long double;

// The two radii of the WGS-84 ellipsoid, in kilometres.
constexpr double kPolarRadiusKm = 6356.7523;
constexpr double kEquatorialRadiusKm = 6378.137;

// Shares of the reference length, as single-precision values.
constexpr float kWaypointRadiusSingle = static_cast<float>(kSymbolShares.waypoint_radius);
constexpr float kMarkSizeSingle = static_cast<float>(kSymbolShares.mark_size);
constexpr float kLabelHeightSingle = static_cast<float>(kSymbolShares.label_height);
static_assert(kWaypointRadiusSingle == 0.005f && kMarkSizeSingle == 0.0005f &&
              kLabelHeightSingle == 0.015f);

// The header margin: this share of the span, divided by the scale.
constexpr float kLimitMarginShare = 0.05f;

}  // namespace

float StoreSingle(long double value) {
  const float stored = static_cast<float>(value);
  if (!std::isfinite(stored)) Raise(kOverflow);
  return stored;
}

Projection SetUpProjection(const Extents& extents, double factor_per_km,
                           double scale_denominator) {
  Projection p;
  p.min_latitude = extents.min_latitude;
  p.min_longitude = extents.min_longitude;
  p.scale_denominator = scale_denominator;
  p.polar_radius = static_cast<double>(Extended{kPolarRadiusKm} * factor_per_km);
  p.equatorial_radius = static_cast<double>(Extended{kEquatorialRadiusKm} * factor_per_km);

  const Extended min_lat = extents.min_latitude;
  const Extended max_lat = extents.max_latitude;
  const Extended min_lon = extents.min_longitude;
  const Extended max_lon = extents.max_longitude;
  const Extended scale = scale_denominator;
  const Extended pi_x = kPi;
  const Extended polar = p.polar_radius;
  const Extended equatorial = p.equatorial_radius;

  // The reference length is the drawn length of the larger span; the spans
  // are compared in degrees, so equal spans take the longitude branch.
  if (max_lat - min_lat > max_lon - min_lon) {
    auto size = [&](float share) {
      return StoreSingle((max_lat - min_lat) / (scale * 180) * share * pi_x * polar);
    };
    p.waypoint_radius = size(kWaypointRadiusSingle);
    p.mark_size = size(kMarkSizeSingle);
    p.label_height = size(kLabelHeightSingle);
  } else {
    // A geographic value: stored as a double before its cosine is taken.
    const double mid_latitude = static_cast<double>((max_lat - min_lat) * 0.5L + min_lat);
    auto size = [&](float share) {
      return StoreSingle((max_lon - min_lon) * std::cos(Extended{mid_latitude} * pi_x / 180) /
                         (scale * 180) * share * pi_x * equatorial);
    };
    p.waypoint_radius = size(kWaypointRadiusSingle);
    p.mark_size = size(kMarkSizeSingle);
    p.label_height = size(kLabelHeightSingle);
  }

  // The plot box measures both spans along a meridian (polar radius, no
  // cosine) from the minima, so its low corner, the span from a minimum to
  // itself, is always 0.
  p.x_low = 0;
  p.x_high = StoreSingle((max_lon - min_lon) / (180 * scale) * pi_x * polar);
  p.y_low = 0;
  p.y_high = StoreSingle((max_lat - min_lat) / (180 * scale) * pi_x * polar);
  return p;
}

PlanePoint ProjectPoint(const Projection& projection, double latitude, double longitude) {
  PlanePoint point;
  point.x = PlaneX(projection, latitude, longitude);
  point.y = ExactPlaneY(projection, latitude);
  return point;
}

HeaderLimits ComputeHeaderLimits(const Projection& projection) {
  const Extended x_low = projection.x_low;
  const Extended x_high = projection.x_high;
  const Extended y_low = projection.y_low;
  const Extended y_high = projection.y_high;
  const Extended scale = projection.scale_denominator;
  HeaderLimits limits;
  limits.lower_x = StoreSingle(x_low - (x_high - x_low) * kLimitMarginShare / scale);
  limits.lower_y = StoreSingle(y_low - (y_high - y_low) * kLimitMarginShare / scale);
  limits.upper_x = StoreSingle(x_high + (x_high - x_low) * kLimitMarginShare / scale);
  limits.upper_y = StoreSingle(y_high + (y_high - y_low) * kLimitMarginShare / scale);
  return limits;
}

}  // namespace wegplot
