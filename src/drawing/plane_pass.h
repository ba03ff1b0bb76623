// Pass 2 in the plane: reads the point file record by record, reads the
// numbers and projects the positions, and hands every record in file order
// to the plane drawing (drawing/plane_drawing.h), which writes it.
//
//   T,T,T (points, lines on) -> 3 POINTs on TRACK and 2 LINEs, each from the
//                               new point back to the one before
//   Title 1,R,R              -> on ROUTE-1: the title TEXT, per R a CIRCLE and
//                               a TEXT, and a LINE from the second R to the first
#pragma once

#include <string_view>

#include "drawing/projection.h"
#include "drawing/record_rules.h"
#include "input/point_file.h"
#include "platform/buffered_output.h"

namespace wegplot {

inline constexpr const char* kDrawingFileName = "WEG.DXF";

// The 28 header lines, the entities of every record until the end of the
// point file, then the end of the file. Neither file is closed here. An
// interrupt noted meanwhile stops it before the next record.
//   "T, 36 ,-115 \r\n" (points, lines on) -> header, POINT on TRACK, end
// With more than one of the `threads` (the caller's own among them, 1 to
// kMaxThreads), the number reading and the projection of the records run
// on workers, a job of records at a time, and the reading of the file and
// the drawing stay on the caller's thread in file order: the same bytes and
// the same first failure whatever the thread count.
void WriteDrawing(PointFileReader& points, const Projection& projection,
                  const DrawingStyle& style, BufferedOutput& drawing, int threads = 1);

}  // namespace wegplot
