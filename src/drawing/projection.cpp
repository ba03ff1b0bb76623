#include "drawing/projection.h"

#include <bit>
#include <cmath>

#include "platform/failure.h"

namespace wegplot {
namespace {

// Every formula is evaluated in extended precision and rounded once where it
// is stored.
using Extended = long double;

// The two radii of the WGS-84 ellipsoid, in kilometres.
constexpr double kPolarRadiusKm = 6356.7523;
constexpr double kEquatorialRadiusKm = 6378.137;

// Kilometres to the other distance units; exactly these decimals.
constexpr double kStatuteMilesPerKm = 0.62137;
constexpr double kNauticalMilesPerKm = 0.53961;
constexpr double kFeetPerKm = 3280.8;

// Shares of the reference length, single-precision values.
constexpr float kWaypointRadiusShare = 0.005f;
constexpr float kMarkSizeShare = 0.0005f;
constexpr float kLabelHeightShare = 0.015f;

// The header margin: this share of the span, divided by the scale.
constexpr float kLimitMarginShare = 0.05f;

}  // namespace

float StoreSingle(long double value) {
  const float stored = static_cast<float>(value);
  if (!std::isfinite(stored)) Raise(kOverflow);
  return stored;
}

Projection SetUpProjection(const Extents& extents, std::string_view units_code,
                           double scale_denominator, double pi) {
  Projection p;
  p.min_latitude = extents.min_latitude;
  p.min_longitude = extents.min_longitude;
  p.scale_denominator = scale_denominator;
  p.pi = pi;

  p.polar_radius = kPolarRadiusKm;
  p.equatorial_radius = kEquatorialRadiusKm;
  double factor = 0;
  if (units_code == "SM") {
    factor = kStatuteMilesPerKm;
  } else if (units_code == "NM") {
    factor = kNauticalMilesPerKm;
  } else if (units_code == "FT") {
    factor = kFeetPerKm;
  }
  if (factor != 0) {
    p.polar_radius = static_cast<double>(Extended{kPolarRadiusKm} * factor);
    p.equatorial_radius = static_cast<double>(Extended{kEquatorialRadiusKm} * factor);
  }

  const Extended min_lat = extents.min_latitude;
  const Extended max_lat = extents.max_latitude;
  const Extended min_lon = extents.min_longitude;
  const Extended max_lon = extents.max_longitude;
  const Extended scale = scale_denominator;
  const Extended pi_x = pi;
  const Extended polar = p.polar_radius;
  const Extended equatorial = p.equatorial_radius;

  // The reference length is the drawn length of the larger span; the spans
  // are compared in degrees, so equal spans take the longitude branch.
  if (max_lat - min_lat > max_lon - min_lon) {
    auto size = [&](float share) {
      return StoreSingle((max_lat - min_lat) / (scale * 180) * share * pi_x * polar);
    };
    p.waypoint_radius = size(kWaypointRadiusShare);
    p.mark_size = size(kMarkSizeShare);
    p.label_height = size(kLabelHeightShare);
  } else {
    // A geographic value: stored as a double before its cosine is taken.
    const double mid_latitude = static_cast<double>((max_lat - min_lat) * 0.5L + min_lat);
    auto size = [&](float share) {
      return StoreSingle((max_lon - min_lon) * std::cos(Extended{mid_latitude} * pi_x / 180) /
                         (scale * 180) * share * pi_x * equatorial);
    };
    p.waypoint_radius = size(kWaypointRadiusShare);
    p.mark_size = size(kMarkSizeShare);
    p.label_height = size(kLabelHeightShare);
  }

  // The plot box measures both spans along a meridian (polar radius, no
  // cosine).
  p.x_low = StoreSingle((min_lon - min_lon) / (180 * scale) * pi_x * polar);
  p.x_high = StoreSingle((max_lon - min_lon) / (180 * scale) * pi_x * polar);
  p.y_low = StoreSingle((min_lat - min_lat) / (180 * scale) * pi_x * polar);
  p.y_high = StoreSingle((max_lat - min_lat) / (180 * scale) * pi_x * polar);
  return p;
}

namespace {

Extended LatitudeCosine(const Projection& projection, double latitude) {
  return std::cos(Extended{latitude} * Extended{projection.pi} / 180);
}

PlanePoint ProjectWithCosine(const Projection& projection, double latitude, double longitude,
                             Extended cosine) {
  const Extended lat = latitude;
  const Extended scale = projection.scale_denominator;
  const Extended pi = projection.pi;
  PlanePoint point;
  point.x = StoreSingle((longitude - Extended{projection.min_longitude}) * cosine /
                        (scale * 180) * pi * projection.equatorial_radius);
  point.y = StoreSingle((lat - projection.min_latitude) / (scale * 180) * pi *
                        projection.polar_radius);
  return point;
}

}  // namespace

PlanePoint ProjectPoint(const Projection& projection, double latitude, double longitude) {
  return ProjectWithCosine(projection, latitude, longitude, LatitudeCosine(projection, latitude));
}

PlanePoint ProjectPoint(const Projection& projection, LatitudeCosines& cosines, double latitude,
                        double longitude) {
  const auto bits = std::bit_cast<std::uint64_t>(latitude);
  const std::size_t slot = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 50);
  static_assert(LatitudeCosines::kSlots == std::size_t{1} << 14);
  if (cosines.latitude_bits[slot] != bits) {
    cosines.latitude_bits[slot] = bits;
    cosines.cosine[slot] = LatitudeCosine(projection, latitude);
  }
  return ProjectWithCosine(projection, latitude, longitude, cosines.cosine[slot]);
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
