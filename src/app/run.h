// The run from start to exit: parameters, pass 1, the decision, pass 2 or
// the no-data message, the closing banner. Works on WEG.DAT, WEGPLOT.$$$,
// WEG.DXF and WEGPLOT.ER$ in the current directory.
//
//   RunWegplot("UNITS=KM SCALE=500", console)  -> 0, WEG.DXF written
//   RunWegplot("SCALE=0", console)             -> 0, scale range error, no file
//   RunWegplot("SCALE=1E400", console)         -> 1, "Overflow"
#pragma once

#include <string_view>

#include "control/parameters.h"
#include "control/screen.h"
#include "input/extents.h"
#include "platform/console.h"

namespace wegplot {

// The input and the drawing; the point file is named by its codec, the
// error report by the traps.
inline constexpr const char* kDataFileName = "WEG.DAT";
inline constexpr const char* kDrawingFileName = "WEG.DXF";

// The exit status of the run.
int RunWegplot(std::string_view raw_command_tail, Console& console);

// Pass 2, after pass 1 has closed the point file: the projection from the
// final extents (before the message shows and before any file opens),
// WEG.DXF from the point file, and the point file deleted once both files
// are closed. A failure leaves both files as they are.
void RunSecondPass(const Settings& settings, const Extents& extents, Screen& screen);

}  // namespace wegplot
