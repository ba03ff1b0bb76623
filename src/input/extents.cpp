#include "input/extents.h"

namespace wegplot {

// All four at 0.0 is the "no point yet" state, so a point at exactly 0, 0
// taken first leaves them there and the next point starts the extents.
void UpdateExtents(Extents& extents, double latitude, double longitude) {
  if (extents.min_latitude == 0.0 && extents.max_latitude == 0.0 &&
      extents.min_longitude == 0.0 && extents.max_longitude == 0.0) {
    extents.min_latitude = latitude;
    extents.max_latitude = latitude;
    extents.min_longitude = longitude;
    extents.max_longitude = longitude;
    return;
  }
  if (latitude < extents.min_latitude) extents.min_latitude = latitude;
  if (latitude > extents.max_latitude) extents.max_latitude = latitude;
  if (longitude < extents.min_longitude) extents.min_longitude = longitude;
  if (longitude > extents.max_longitude) extents.max_longitude = longitude;
}

}  // namespace wegplot
