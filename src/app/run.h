// The run from start to exit: parameters, pass 1, the decision, pass 2 or
// the no-data message, the closing banner. Works on WEG.DAT, WEGPLOT.$$$,
// WEG.DXF and WEGPLOT.ER$ in the current directory.
//
//   RunWegplot("UNITS=KM SCALE=500", console)  -> 0, WEG.DXF written
//   RunWegplot("SCALE=0", console)             -> 0, scale range error, no file
//   RunWegplot("SCALE=1E400", console)         -> 1, "Overflow"
#pragma once

#include <string_view>

#include "platform/console.h"

namespace wegplot {

// The version text of the screen's title and closing banner: a fixed text
// of the screen, which stays as it is whatever the program's own version
// (kProgramVersion in app/version.h).
inline constexpr std::string_view kVersionText = "Ver. 1.1";
inline constexpr std::string_view kClosingNoticeLine1 =
    "WEGPLOT converts a GPS receiver's WEG.DAT dump into the drawing WEG.DXF.";
inline constexpr std::string_view kClosingNoticeLine2 =
    "Both files are in the current folder; WEGPLOT.ER$ is written on errors.";

// The exit status of the run.
int RunWegplot(std::string_view raw_command_tail, Console& console);

}  // namespace wegplot
