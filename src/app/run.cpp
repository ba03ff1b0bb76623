#include "app/run.h"

#include <optional>

#include "control/error_traps.h"
#include "drawing/dxf_writer.h"
#include "drawing/projection.h"
#include "input/pass1.h"
#include "input/point_file.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/workers.h"

namespace wegplot {

namespace {

// The folder the run works in and locks.
constexpr const char* kCurrentFolder = ".";

// Said on standard error, beside the screen's "Permission denied", when
// another run holds the folder.
constexpr const char* kAnotherRunText = "wegplot: another wegplot run is working in this folder";

// The two files of pass 1, open from before the static screen is drawn to
// the end of pass 1: WEG.DAT first, so a missing one stops the run before
// the point file is created. WEG.DAT may come from today's tools (LF line
// ends, a byte order mark). The point file is the run's own: never written
// over WEG.DAT, never through a symbolic link, and read back by pass 2
// through the file pass 1 wrote.
struct Pass1Files {
  InputFile data{kDataFileName, InputBytes::kLfLineEnds};
  OutputFile point_file{kPointFileName, kDataFileName, OutputKind::kOwnFile};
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

void RunSecondPass(const Settings& settings, const Extents& extents, InputFile& point_file,
                   Screen& screen, UnfinishedFiles& unfinished, int threads) {
  const Projection projection =
      SetUpProjection(extents, settings.units->factor_per_km, settings.scale_denominator);
  screen.ShowDrawingStarted();
  OutputFile drawing(kDrawingFileName, kDataFileName, OutputKind::kWhenComplete);
  PointFileReader points(point_file);
  WriteDrawing(points, projection, DrawingStyleFor(settings), drawing, threads);
  const FileIdentity written = point_file.identity();
  point_file.Close();
  drawing.Close();
  DeleteFile(kPointFileName, &written);
  unfinished.Finished(kPointFileName);
  screen.ShowDrawingCompleted();
}

// Each phase runs under the trap that covers it, and a trap finds the files
// of the phase it interrupts closed, with what they hold. An interrupt is no
// failure: it passes every trap and ends the run at the bottom.
int RunWegplot(std::string_view raw_command_tail, Console& console) {
  Screen screen(console);
  Settings settings;
  Pass1State state;
  // These outlive the phases: the traps and the clean-up after an interrupt
  // still work under the lock.
  std::optional<FolderLock> lock;
  UnfinishedFiles unfinished;
  std::optional<Pass1Files> files;
  screen.Clear();
  try {
    // The command line, then the folder lock: no trap is armed yet.
    try {
      const std::string command_tail = PrepareCommandTail(raw_command_tail);
      if (const auto error = ReadParameters(command_tail, settings)) {
        screen.ShowScaleRangeError(error->value);
        return kStatusScaleRangeError;
      }
    } catch (...) {
      screen.ShowStandardFailureMessage(CaughtFailureCode());
      return kStatusFailed;
    }
    try {
      lock.emplace(kCurrentFolder);
    } catch (...) {
      const int code = CaughtFailureCode();
      screen.ShowStandardFailureMessage(code);
      if (code == kPermissionDenied) console.WriteErrorLine(kAnotherRunText);
      return kStatusFailed;
    }

    // Opening the pass-1 files and drawing the static screen: the first trap.
    try {
      files.emplace();
      unfinished.Add(kPointFileName, files->point_file.identity());
      screen.DrawStaticScreen(settings);
    } catch (...) {
      files.reset();
      FirstErrorTrap(CaughtFailureCode(), state, screen);
      return kStatusFailed;
    }

    // Pass 1 to the closing banner: the second trap.
    try {
      const int threads = ThreadsForRun();
      RunPass1(files->data, files->point_file, state, screen, threads);
      files->data.Close();
      InputFile points(InputFile::kReadBack, files->point_file);
      files.reset();
      const Counters& counts = state.counters;
      int status = kStatusNoValidData;
      if (counts.waypoints > 0 || counts.tracks > 0 || counts.routes > 0) {
        RunSecondPass(settings, state.extents, points, screen, unfinished, threads);
        status = kStatusDrawingWritten;
      } else {
        // The point file stays, as it is when there is nothing to draw.
        unfinished.Finished(kPointFileName);
        screen.ShowNoValidData();
      }
      screen.ShowClosingBanner();
      return status;
    } catch (...) {
      files.reset();
      SecondErrorTrap(CaughtFailureCode(), state, screen);
      return kStatusFailed;
    }
  } catch (const Interruption& interruption) {
    // The files are closed; the unfinished ones go.
    unfinished.RemoveAll();
    screen.ShowInterrupted();
    return kSignalStatusBase + interruption.signal_number();
  }
}

}  // namespace wegplot
