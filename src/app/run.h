// The run from start to exit: parameters, pass 1, the decision, pass 2 or
// the no-data message, the closing banner. Works on WEG.DAT, WEGPLOT.$$$,
// WEG.DXF and WEGPLOT.ER$ in the current directory, which it holds locked
// from before the first file is touched to the end, traps included.
//
//   RunWegplot("UNITS=KM SCALE=500", console)  -> 0, WEG.DXF written
//   RunWegplot("SCALE=0", console)             -> 2, scale range error, no file
//   RunWegplot("SCALE=1E400", console)         -> 1, "Overflow"
//   RunWegplot("", console), no WEG.DAT        -> 1, first trap's message
//   RunWegplot("", console), comments only     -> 3, no valid data
//   another run holds the folder               -> 1, "Permission denied", and
//                                                 a line on standard error
#pragma once

#include <string_view>

#include "control/arguments.h"
#include "control/parameters.h"
#include "control/screen.h"
#include "input/extents.h"
#include "platform/console.h"
#include "platform/input_file.h"
#include "platform/interrupts.h"

namespace wegplot {

class ProjLibrary;

// Exit statuses, for scripts.
inline constexpr int kStatusDrawingWritten = 0;  // also a help or version text
// An error trap ended the run (with or without the report), or the
// standard failure message did.
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusScaleRangeError = 2;
// An unknown option, or one without its value: nothing is opened.
inline constexpr int kStatusUsageError = 2;
inline constexpr int kStatusNoValidData = 3;

// The exit status of the run. An interrupt (Interruption from a poll)
// removes the files the run created and has not finished, leaves the
// cursor at row 23, column 1, and gives kSignalStatusBase (128) + the
// signal's number; the caller then ends the process by the signal itself.
// The threads of both passes: ThreadsForRun (platform/thread_count.h).
int RunWegplot(std::string_view raw_command_tail, Console& console);
// The run of a command line: the keywords of its tail, on its files. `proj`,
// PROJ as loaded for it, is needed by a command with --crs only.
int RunWegplot(const CommandLine& command, Console& console, const ProjLibrary* proj = nullptr);

// Pass 2, after pass 1 has written out the point file: the projection from
// the final extents (before the message shows and before any file opens),
// WEG.DXF from point_file (the point file as pass 1 wrote it, read back
// through the same open file), and WEGPLOT.$$$ deleted once both files are
// closed, if that name still leads to point_file. WEG.DXF is never written
// over WEG.DAT, and takes the place of an earlier one only once complete;
// the point file is finished when it is deleted. A failure leaves the point
// file, and the earlier WEG.DXF (or none), as they are. `threads` as
// WriteDrawing takes them.
void RunSecondPass(const Settings& settings, const Extents& extents, InputFile& point_file,
                   Screen& screen, UnfinishedFiles& unfinished, int threads = 1);

}  // namespace wegplot
