// The fixed part of the progress screen: title, labels and the settings.
// The counts are written by pass 1 at column 22 of rows 7, 9, 11 and 13.
//
//   defaults -> row 7 "    Comment  Record:" ... "Conversion Units:   Statute Miles"
//               row 11 from column 40: "Plotting: POINT w/connecting lines."
#pragma once

#include <string_view>

#include "control/parameters.h"
#include "platform/console.h"

namespace wegplot {

// Where pass 2 and the no-data branch report on the screen.
inline constexpr int kResultRow = 17;

void DrawStaticScreen(Console& console, const Settings& settings, std::string_view version_text);

}  // namespace wegplot
