// The point transform of the plane projection. X takes the cosine, two ways
// that store the same single: the exact reference, evaluated in extended
// precision as written and rounded once, and the fast path in double
// precision, which encloses the exact result between two ends and answers
// only where both ends round to the same single; elsewhere it gives way to
// the exact path. Y, with no cosine, has the exact path alone (a double
// path beside it saved under 2 % of a run).
//
//   X = ((lon - MinLongitude) * cos(lat * pi / 180)) / (scale * 180) * pi * EquatorialRadius
//   Y = (lat - MinLatitude) / (scale * 180) * pi * PolarRadius
//
//   kilometres, 1:1, extents lat 36.0..36.2, lon -115.3..-115.0:
//     PlaneX(p, 36.1, -115.15) -> 13.49..., ExactPlaneY(p, 36.1) -> 11.09...
//     FastPlaneX(p, 36.1, -115.15) -> the same single (both ends agree)
#pragma once

#include <optional>

#include "drawing/projection.h"

namespace wegplot {

// The stored X of a position: the fast path where it answers, else the
// exact one. Fails with 6 for a value beyond the range of a single.
//   PlaneX(p, lat, lon) == ExactPlaneX(p, lat, lon) for every lat, lon
float PlaneX(const Projection& projection, double latitude, double longitude);

// The exact paths, in extended precision (X with the library's cosl).
// Each fails with 6 for a value beyond the range of a single.
float ExactPlaneX(const Projection& projection, double latitude, double longitude);
float ExactPlaneY(const Projection& projection, double latitude);

// The fast path alone: the single the exact path stores, or nothing where
// the enclosure cannot tell it (the ends round apart, the value is out of
// the single range, or an input is too near zero, a pole or overflow for the
// bound to hold). Never fails.
//   FastPlaneX(p, lat, MinLongitude) -> a zero with the sign of the cosine
//   FastPlaneX(p, lat, lon) at a single's rounding boundary -> nullopt
std::optional<float> FastPlaneX(const Projection& projection, double latitude, double longitude);

}  // namespace wegplot
