#include "drawing/plane_point.h"

#include <cassert>
#include <cmath>

namespace wegplot {
namespace {

using Extended = long double;

// ---------------------------------------------------------------------------
// Why the fast path stores the exact path's single.
//
// Notation: u = 2^-53 (a double's unit roundoff), U = 2^-64 (extended's).
// lat, lon, MinLongitude, scale and the radii are doubles, taken as exact
// reals. K = pi * EquatorialRadius / (scale * 180) and d = lon - MinLongitude
// as reals; L is the extended argument the exact path hands to cosl.
//
// The exact path stores single(Xe), where Xe = d * cosl(L) * K * (1 + t):
// cosl is within 8 ulp of cos(L) (the library documents 1 to 2), and the
// subtraction and four operations round once each in extended, so
// |t| <= 2^-60 + 6U < 2^-59.
//
// The fast path computes in double
//   a = lat * pi / 180,  c = cos(a),  F = (lon - MinLongitude) * Kd,  x = F * c
// with Kd = (pi * EquatorialRadius) / (scale * 180) (three roundings).
//   - a and L are both lat * pi / 180 rounded twice, in double and in
//     extended: |a - L| <= (2u + 3U) |a| / (1 - 2u) < 2^-51 |a|, and so
//     |cos(a) - cos(L)| <= |a - L| < 2^-51 |a|   (|sin| <= 1).
//   - the library's double cos is within 1 ulp (documented); we allow 4 ulp,
//     |c - cos(a)| <= 8u |cos(a)|.
//   - F = d * K * (1 + f), |f| <= 5u (d, Kd's three, the product), and the
//     last product adds u.
// So |x - d K cos(a)| <= 14u |x| (1 + 2^-40) and |d K| <= |F| (1 + 2^-50):
//   |x - Xe| <= |x| (14u + 2^-59 + 2^-90) + |F| |a| (2^-51 + 2^-90)
//            <  |x| 2^-49.1 + |F| |a| 2^-50.9.
// The bound taken is B = |x| 2^-48 + |F| |a| 2^-50, at least twice that in
// each term; computing B and x - B, x + B in double moves them by at most
// 3u |x| inwards, which the margin (|x| 0.5 2^-48) covers. So Xe lies in
// [x - B, x + B] as computed, and rounding to nearest is monotone: when both
// ends round to the same single, single(Xe) is that single. Where they round
// apart (about 2 B / (single's step), some 10^-7 of points) the exact path
// runs instead.
//
// The bound needs normal numbers: x at least kSmallest (else an underflow in
// double would break the relative bounds; such an x is a single's zero), a
// not subnormal, and c clear of zero by more than its error (near a pole, or
// an argument too large for 2^-51 |a| to mean anything), which also gives c
// the sign of cosl(L). A longitude at MinLongitude makes d exactly +0 both
// ways, so both store a zero with the cosine's sign. NaN and infinity fail
// every test below and take the exact path, which raises its overflow.
// ---------------------------------------------------------------------------

// Below this the relative bounds of the argument would not hold.
constexpr double kSmallest = 0x1p-900;
// The bound's two terms, and how far the cosine must stand from zero.
constexpr double kValueShare = 0x1p-48;
constexpr double kArgumentShare = 0x1p-50;
constexpr double kCosineClearance = 0x1p-48;

// The single both ends of [value - bound, value + bound] round to, if they
// agree and it is finite.
//   Agreed(1.0, 0x1p-40) -> 1.0f;  Agreed(1.0 + 0x1p-24, 0x1p-40) -> nullopt
std::optional<float> Agreed(double value, double bound) {
  const float low = static_cast<float>(value - bound);
  const float high = static_cast<float>(value + bound);
  if (low != high || !std::isfinite(low)) return std::nullopt;
  return static_cast<float>(value);
}

}  // namespace

float ExactPlaneX(const Projection& projection, double latitude, double longitude) {
  const Extended cosine = std::cos(Extended{latitude} * Extended{kPi} / 180);
  const Extended scale = projection.scale_denominator;
  const Extended pi = kPi;
  return StoreSingle((longitude - Extended{projection.min_longitude}) * cosine / (scale * 180) *
                     pi * projection.equatorial_radius);
}

float ExactPlaneY(const Projection& projection, double latitude) {
  const Extended lat = latitude;
  const Extended scale = projection.scale_denominator;
  const Extended pi = kPi;
  return StoreSingle((lat - projection.min_latitude) / (scale * 180) * pi *
                     projection.polar_radius);
}

std::optional<float> FastPlaneX(const Projection& projection, double latitude,
                                double longitude) {
  const double argument = latitude * kPi / 180;
  const double cosine = std::cos(argument);
  const double abs_argument = std::fabs(argument);
  if (!(std::fabs(cosine) > abs_argument * kCosineClearance)) return std::nullopt;
  if (!(abs_argument >= kSmallest) && latitude != 0) return std::nullopt;
  const double factor = (kPi * projection.equatorial_radius) /
                        (projection.scale_denominator * 180);
  const double span = longitude - projection.min_longitude;
  const double reach = span * factor;
  const double x = reach * cosine;
  if (span == 0) return static_cast<float>(x);
  const double abs_x = std::fabs(x);
  if (!(abs_x >= kSmallest)) return std::nullopt;
  return Agreed(x, abs_x * kValueShare + std::fabs(reach) * abs_argument * kArgumentShare);
}

float PlaneX(const Projection& projection, double latitude, double longitude) {
  if (const std::optional<float> fast = FastPlaneX(projection, latitude, longitude)) {
    assert(*fast == ExactPlaneX(projection, latitude, longitude));
    return *fast;
  }
  return ExactPlaneX(projection, latitude, longitude);
}

}  // namespace wegplot
