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
#include "input/extents.h"
#include "platform/console.h"

namespace wegplot {

inline constexpr const char* kDrawingFileName = "WEG.DXF";

void WriteDrawing(std::string_view units_code, double scale_denominator,
                  const Settings& settings, const Extents& extents, double pi,
                  Console& console);

}  // namespace wegplot
