// Pass 2 with --crs: reads the point file in batches of positions, reads
// their numbers and transforms them on workers (each with a copy of the
// transform of its own), and hands every batch in file order to the
// drawing, which stores it (drawing/georeferenced_drawing.h). The first
// failure in file order ends it, whatever the thread count.
//
//   T(47.0, 8.5), T(47.1, 8.6), EPSG:2056 -> one batch of two positions,
//     E 2680721.63.. N 1205983.59.. and the next, stored in order
//   T(95.5, 8.5) -> fails with 5; failed_record "T, 95.5 , 8.5 "
#pragma once

#include <string>

#include "drawing/crs.h"
#include "drawing/georeferenced_drawing.h"
#include "input/point_file.h"

namespace wegplot {

// Reads `points` to its end into `drawing`. `threads`, the caller's own among
// them, bounded by the transform's copies.
void ReadGeoreferenced(PointFileReader& points, const CrsTransform& crs,
                       GeoreferencedDrawing& drawing, std::string& failed_record, int threads);

}  // namespace wegplot
