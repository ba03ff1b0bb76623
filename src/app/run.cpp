#include "app/run.h"

#include <cmath>
#include <new>
#include <optional>

#include "control/error_traps.h"
#include "control/parameters.h"
#include "control/progress_screen.h"
#include "drawing/dxf_writer.h"
#include "input/pass1.h"
#include "input/point_file.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/interrupts.h"
#include "textio/write_items.h"

namespace wegplot {

namespace {

// The folder the run works in and locks.
constexpr const char* kCurrentFolder = ".";
// Where a normal run leaves the cursor, under the closing banner, so that
// the shell's prompt comes below the screen.
constexpr int kPromptRow = 23;

void ShowNoValidData(Console& console) {
  console.Bell();
  console.PlaceCursor(kResultRow, 1);
  WriteText(console, "No valid data present - processing halted.");
  EndLine(console);
}

void ShowClosingBanner(Console& console) {
  console.PlaceCursor(20, 1);
  WriteText(console, kClosingNoticeLine1);
  console.PlaceCursor(21, 1);
  WriteText(console, kClosingNoticeLine2);
  console.PlaceCursor(22, 1);
  WriteText(console, "WEGPLOT ");
  WriteText(console, kVersionText);
  EndLine(console);
}

// Pass 1 with its two files, which are closed when it ends (or, on a
// failure, as the trap ends the run). The point file is never written over
// WEG.DAT.
void RunFirstPass(const Settings& settings, Pass1State& state, ArmedTrap& trap,
                  UnfinishedFiles& unfinished, Console& console) {
  trap = ArmedTrap::kFirst;
  // WEG.DAT may come from today's tools: LF line ends, a byte order mark.
  InputFile data(kDataFileName, InputBytes::kLfLineEnds);
  OutputFile point_file(kPointFileName, kDataFileName);
  unfinished.Add(kPointFileName);
  DrawStaticScreen(console, settings, kVersionText);
  trap = ArmedTrap::kSecond;
  RunPass1(data, point_file, state, console);
  data.Close();
  point_file.Close();
}

}  // namespace

int RunWegplot(std::string_view raw_command_tail, Console& console) {
  const double pi = static_cast<double>(4.0L * std::atan(1.0L));
  Settings settings;
  Pass1State state;
  ArmedTrap trap = ArmedTrap::kNone;
  // Both outlive the try blocks: the traps and the clean-up after an
  // interrupt still work under the lock.
  std::optional<FolderLock> lock;
  UnfinishedFiles unfinished;
  console.Clear();
  try {
    try {
      const std::string command_tail = PrepareCommandTail(raw_command_tail);
      if (ReadParameters(command_tail, settings, console) == ParametersResult::kScaleRangeError) {
        return kStatusScaleRangeError;
      }
      lock.emplace(kCurrentFolder);
      RunFirstPass(settings, state, trap, unfinished, console);
      const Counters& counts = state.counters;
      int status = kStatusNoValidData;
      if (counts.waypoints > 0 || counts.tracks > 0 || counts.routes > 0) {
        WriteDrawing(settings.units_code, settings.scale_denominator, settings, state.extents, pi,
                     console, unfinished);
        status = kStatusDrawingWritten;
      } else {
        // The point file stays, as it is when there is nothing to draw.
        unfinished.Finished(kPointFileName);
        ShowNoValidData(console);
      }
      ShowClosingBanner(console);
      return status;
    } catch (const Failure& failure) {
      EnterErrorTrap(trap, failure.code(), state, console);
      return kStatusFailed;
    } catch (const std::bad_alloc&) {
      EnterErrorTrap(trap, kOutOfStringSpace, state, console);
      return kStatusFailed;
    }
  } catch (const Interruption& interruption) {
    // The files were closed as the stack unwound; the unfinished ones go.
    unfinished.RemoveAll();
    console.PlaceCursor(kPromptRow, 1);
    return kSignalStatusBase + interruption.signal_number();
  }
}

}  // namespace wegplot
