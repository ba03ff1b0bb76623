#include "app/run.h"

#include <optional>

#include "control/error_traps.h"
#include "control/parameters.h"
#include "control/screen.h"
#include "drawing/dxf_writer.h"
#include "drawing/projection.h"
#include "input/pass1.h"
#include "input/point_file.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace wegplot {

namespace {

// The two files of pass 1, open from before the static screen is drawn to
// the end of pass 1: WEG.DAT first, so a missing one stops the run before
// the point file is created. WEG.DAT may come from today's tools: LF line
// ends, a byte order mark.
struct Pass1Files {
  InputFile data{kDataFileName, InputBytes::kLfLineEnds};
  OutputFile point_file{kPointFileName};
};

// The drawing's words for the settings' track mark.
DrawingStyle DrawingStyleFor(const Settings& settings) {
  DrawingStyle style;
  switch (settings.track_mark) {
    case TrackMark::kPoint: style.track_symbol = TrackSymbol::kPoint; break;
    case TrackMark::kCircle: style.track_symbol = TrackSymbol::kCircle; break;
    case TrackMark::kCross: style.track_symbol = TrackSymbol::kCross; break;
  }
  style.connect_lines = settings.connect_lines;
  return style;
}

}  // namespace

void RunSecondPass(const Settings& settings, const Extents& extents, Screen& screen) {
  const Projection projection =
      SetUpProjection(extents, settings.units->factor_per_km, settings.scale_denominator);
  screen.ShowDrawingStarted();
  InputFile point_file(kPointFileName);
  OutputFile drawing(kDrawingFileName);
  PointFileReader points(point_file);
  WriteDrawing(points, projection, DrawingStyleFor(settings), drawing);
  point_file.Close();
  drawing.Close();
  DeleteFile(kPointFileName);
  screen.ShowDrawingCompleted();
}

// Each phase runs under the trap that covers it. A trap finds the files of
// the phase it interrupts closed, with what they hold.
int RunWegplot(std::string_view raw_command_tail, Console& console) {
  Screen screen(console);
  screen.Clear();

  // The command line: no trap is armed yet.
  Settings settings;
  try {
    const std::string command_tail = PrepareCommandTail(raw_command_tail);
    if (const auto error = ReadParameters(command_tail, settings)) {
      screen.ShowScaleRangeError(error->value);
      return 0;
    }
  } catch (...) {
    return EndWithStandardFailureMessage(CaughtFailureCode(), screen);
  }

  // Opening the pass-1 files and drawing the static screen: the first trap.
  Pass1State state;
  std::optional<Pass1Files> files;
  try {
    files.emplace();
    screen.DrawStaticScreen(settings);
  } catch (...) {
    files.reset();
    return FirstErrorTrap(CaughtFailureCode(), state, screen);
  }

  // Pass 1 to the closing banner: the second trap.
  try {
    RunPass1(files->data, files->point_file, state, screen);
    files->data.Close();
    files->point_file.Close();
    files.reset();
    const Counters& counts = state.counters;
    if (counts.waypoints > 0 || counts.tracks > 0 || counts.routes > 0) {
      RunSecondPass(settings, state.extents, screen);
    } else {
      screen.ShowNoValidData();
    }
    screen.ShowClosingBanner();
    return 0;
  } catch (...) {
    files.reset();
    return SecondErrorTrap(CaughtFailureCode(), state, screen);
  }
}

}  // namespace wegplot
