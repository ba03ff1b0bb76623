// Pass 2's drawing: reads the point file record by record and writes the
// DXF drawing, a HEADER and an ENTITIES section.
//
//   T,T,T (points, lines on) -> 3 POINTs on TRACK and 2 LINEs, each from the
//                               new point back to the one before
//   Title 1,R,R              -> on ROUTE-1: the title TEXT, per R a CIRCLE and
//                               a TEXT, and a LINE from the second R to the first
#pragma once

#include <string_view>

#include "drawing/projection.h"
#include "input/point_file.h"
#include "platform/buffered_output.h"

namespace wegplot {

inline constexpr const char* kDrawingFileName = "WEG.DXF";
// The header comment of every drawing: a fixed text of the drawing, which
// stays as it is whatever the program's own version.
inline constexpr std::string_view kDrawingComment = "WEGPLOT V1.1 1/96";

// How each track point is marked: a POINT, a CIRCLE of radius MarkSize, or
// a cross of two LINEs.
enum class TrackSymbol { kPoint, kCircle, kCross };

struct DrawingStyle {
  TrackSymbol track_symbol = TrackSymbol::kPoint;
  // Track points joined, each to the one before; route waypoints always are.
  bool connect_lines = true;
  // With --crs and SCALE=N: N, the scale 1:N of a plotted map, which sizes
  // the symbols as on paper. 0: the symbols are shares of the extents.
  double plot_scale = 0;
};

// The 28 header lines, the entities of every record until the end of the
// point file, then "0","ENDSEC","0","EOF". Neither file is closed here. An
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
