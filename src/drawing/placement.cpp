#include "drawing/placement.h"

namespace wegplot {

SymbolSizes<double> SizesFor(const DrawingBox<double>& box) {
  const double x_span = box.x_high - box.x_low;
  const double y_span = box.y_high - box.y_low;
  const double reference = y_span > x_span ? y_span : x_span;
  return {reference * kWaypointRadiusShare, reference * kMarkSizeShare,
          reference * kLabelHeightShare};
}

}  // namespace wegplot
