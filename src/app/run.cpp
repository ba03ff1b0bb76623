#include "app/run.h"

#include <cmath>
#include <new>

#include "control/error_traps.h"
#include "control/parameters.h"
#include "control/progress_screen.h"
#include "drawing/dxf_writer.h"
#include "input/pass1.h"
#include "input/point_file.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "textio/write_items.h"

namespace wegplot {

namespace {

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
// failure, as the trap ends the run).
void RunFirstPass(const Settings& settings, Pass1State& state, ArmedTrap& trap,
                  Console& console) {
  trap = ArmedTrap::kFirst;
  // WEG.DAT may come from today's tools: LF line ends, a byte order mark.
  InputFile data(kDataFileName, InputBytes::kLfLineEnds);
  OutputFile point_file(kPointFileName);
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
  console.Clear();
  try {
    const std::string command_tail = PrepareCommandTail(raw_command_tail);
    if (ReadParameters(command_tail, settings, console) == ParametersResult::kScaleRangeError) {
      return 0;
    }
    RunFirstPass(settings, state, trap, console);
    const Counters& counts = state.counters;
    if (counts.waypoints > 0 || counts.tracks > 0 || counts.routes > 0) {
      WriteDrawing(settings.units_code, settings.scale_denominator, settings, state.extents, pi,
                   console);
    } else {
      ShowNoValidData(console);
    }
    ShowClosingBanner(console);
    return 0;
  } catch (const Failure& failure) {
    return EnterErrorTrap(trap, failure.code(), state, console);
  } catch (const std::bad_alloc&) {
    return EnterErrorTrap(trap, kOutOfStringSpace, state, console);
  }
}

}  // namespace wegplot
