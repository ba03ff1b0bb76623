// The running minimum and maximum of the latitudes and longitudes of all
// points of pass 1. All four at 0.0 means no point has been taken yet.
//
//   Extents e;  UpdateExtents(e, 36.2, -115.3);  // min = max = the point
//               UpdateExtents(e, 36.0, -115.0);  // lat 36.0..36.2,
//                                                // lon -115.3..-115.0
#pragma once

namespace wegplot {

struct Extents {
  double min_latitude = 0.0;
  double max_latitude = 0.0;
  double min_longitude = 0.0;
  double max_longitude = 0.0;
};

void UpdateExtents(Extents& extents, double latitude, double longitude);

}  // namespace wegplot
