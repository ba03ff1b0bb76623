// Pass 2: reads the point file back record by record and writes WEG.DXF
// (HEADER and ENTITIES sections), then deletes the point file and reports
// completion on row 17 of the screen.
//
//   T,T,T (POINT, lines on) -> 3 POINTs on TRACK and 2 LINEs, each from the
//                              new point back to the one before
//   Title 1,R,R             -> on ROUTE-1: the title TEXT, per R a CIRCLE and
//                              a TEXT, and a LINE from the second R to the first
#pragma once

#include <string_view>

#include "control/parameters.h"
#include "drawing/projection.h"
#include "input/extents.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupts.h"

namespace wegplot {

inline constexpr const char* kDrawingFileName = "WEG.DXF";
// The header comment of every drawing: a fixed text of the drawing, which
// stays as it is whatever the program's own version.
inline constexpr std::string_view kDrawingComment = "WEGPLOT V1.1 1/96";

// Screen place of the pass-2 message.
inline constexpr int kDrawingMessageRow = 17;
inline constexpr int kDrawingMessageColumn = 15;

// WEG.DXF is never written over WEG.DAT (75 when it is a link to it). It
// is in unfinished from its creation until it is closed complete, and the
// point file leaves unfinished when it is deleted.
void WriteDrawing(std::string_view units_code, double scale_denominator,
                  const Settings& settings, const Extents& extents, double pi,
                  Console& console, UnfinishedFiles& unfinished);

// The drawing itself, from open files: the 28 header lines, one group of
// entities per record of the point file (read until its end), then
// "0","ENDSEC","0","EOF". Uses settings.plot_mode and settings.connect_lines.
// Neither file is closed here.
//   "T, 36 ,-115 \r\n" (POINT, lines on) -> header, POINT on TRACK, end
void WriteDrawingFrom(InputFile& point_file, OutputFile& drawing,
                      const Projection& projection, const Settings& settings);

}  // namespace wegplot
