#include "app/run.h"

#include <cassert>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/georeferenced_pass.h"
#include "app/named_input.h"
#include "control/error_traps.h"
#include "drawing/plane_pass.h"
#include "drawing/projection.h"
#include "gpx/diagnostics.h"
#include "gpx/gpx_input.h"
#include "input/pass1.h"
#include "input/point_file.h"
#include "platform/failure.h"
#include "platform/folder_lock.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/thread_count.h"

namespace wegplot {

namespace {

// The folder the run works in and locks.
constexpr const char* kCurrentFolder = ".";

// Said on standard error, beside the screen's "Permission denied", when
// another run holds the folder.
constexpr const char* kAnotherRunText = "wegplot: another wegplot run is working in this folder";

// The drawing's words for the settings' track mark.
DrawingStyle DrawingStyleFor(const Settings& settings) {
  DrawingStyle style;
  switch (settings.track_mark) {
    case TrackMark::kPoint: style.track_symbol = TrackSymbol::kPoint; break;
    case TrackMark::kCircle: style.track_symbol = TrackSymbol::kCircle; break;
    case TrackMark::kCross: style.track_symbol = TrackSymbol::kCross; break;
  }
  style.connect_lines = settings.connect_lines;
  if (!settings.crs.empty() && settings.scale_given) style.plot_scale = settings.scale_denominator;
  return style;
}

// Pass 2 in the plane, for either kind of run: the projection from the
// final extents (before the message shows and before any file opens), the
// drawing from the point file, built without touching an earlier one, and
// `both_closed` once the point file and the drawing are closed.
void DrawInThePlane(const Settings& settings, const Extents& extents, InputFile& point_file,
                    const DrawingPlace& place, Screen& screen, int threads,
                    const std::function<void(const FileIdentity&)>& both_closed) {
  const Projection projection =
      SetUpProjection(extents, settings.units->factor_per_km, settings.scale_denominator);
  screen.ShowDrawingStarted();
  std::optional<OutputFile> drawing;
  OpenDrawingFile(drawing, place.drawing, place);
  PointFileReader points(point_file);
  WriteDrawing(points, projection, DrawingStyleFor(settings), *drawing, threads);
  const FileIdentity read = point_file.identity();
  point_file.Close();
  drawing->Close();
  if (both_closed) both_closed(read);
  screen.ShowDrawingCompleted();
}

}  // namespace

void RunSecondPass(const Settings& settings, const Extents& extents, InputFile& point_file,
                   Screen& screen, UnfinishedFiles& unfinished, int threads) {
  DrawingPlace place;
  place.never_overwrite_name = kDataFileName;
  DrawInThePlane(settings, extents, point_file, place, screen, threads,
                 [&](const FileIdentity& written) {
                   DeleteFile(kPointFileName, &written);
                   unfinished.Finished(kPointFileName);
                 });
}

namespace {

// The name stderr's lines begin with.
constexpr std::string_view kProgramName = "wegplot";
constexpr std::string_view kStandardInputShown = "standard input";
constexpr std::string_view kReportExtension = ".err";

// The files of a run: all that differs between a run on the fixed names in
// the current folder (WEG.DAT, WEGPLOT.$$$, WEG.DXF, WEGPLOT.ER$, the
// folder locked) and one with -i or -o, whose point file and scratch files
// have no name while it works, so that nothing of it stays behind but the
// drawing or the report, whatever happens.
struct RunFiles {
  bool fixed_names = true;
  std::string input = kDataFileName;  // as given; "-" is standard input
  std::string shown_input = kDataFileName;  // in messages
  std::string output = kDrawingFileName;
  // The folder of the file the output's links lead to: the point file and
  // the scratch files go there, where the new drawing is built too.
  std::string folder = kCurrentFolder;
  ReportPlace report;
};

// The output with the extension .err in place of its own:
//   "trip.dxf" -> "trip.err"   "a.b/trip" -> "a.b/trip.err"   ".dxf" -> ".dxf.err"
//   "trip.err" -> "trip.err.err" (never the drawing itself)
std::string ReportNameFor(const std::string& output) {
  const std::size_t base = output.find_last_of('/') + 1;  // npos + 1 == 0
  const std::size_t dot = output.rfind('.');
  std::string report = output;
  if (dot != std::string::npos && dot > base) report.resize(dot);
  report += kReportExtension;
  if (report == output) report += kReportExtension;
  return report;
}

RunFiles NamedFiles(const CommandLine& command) {
  RunFiles files;
  files.fixed_names = false;
  files.input = command.input.value_or(kDataFileName);
  files.shown_input =
      files.input == kStandardInputName ? std::string(kStandardInputShown) : files.input;
  files.output = command.output.value_or(kDrawingFileName);
  files.folder = DirectoryOf(LastLinkTarget(files.output));
  files.report.name = ReportNameFor(files.output);
  return files;
}

// The lines the run has for standard error once its screen is complete.
void WriteNotes(Console& console, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) console.WriteErrorLine(note);
}

bool HasData(const Counters& counts) {
  return counts.waypoints > 0 || counts.tracks > 0 || counts.routes > 0;
}

// The run on `files`. Each phase runs under the trap that covers it, and a
// trap finds the files of the phase it interrupts closed, with what they
// hold. An interrupt is no failure: it passes every trap and ends the run at
// the bottom.
int Convert(RunFiles files, std::string_view keyword_tail, const std::optional<std::string>& crs,
            const ProjLibrary* proj, Console& console) {
  Screen screen(console);
  if (!files.fixed_names) screen.NameFiles(files.shown_input, files.output);
  Settings settings;
  Pass1State state;
  gpx::Diagnostics diag;
  diag.program = kProgramName;
  // These outlive the phases: the traps and the clean-up after an interrupt
  // still work under the lock.
  std::optional<FolderLock> lock;
  UnfinishedFiles unfinished;
  std::optional<InputFile> data;
  std::optional<OutputFile> point_file;
  screen.Clear();
  try {
    // The command line, then the folder lock: no trap is armed yet.
    try {
      const std::string command_tail = PrepareCommandTail(keyword_tail);
      if (const auto error = ReadParameters(command_tail, settings)) {
        screen.ShowScaleRangeError(error->value);
        return kStatusScaleRangeError;
      }
      settings.crs = crs.value_or("");
    } catch (...) {
      screen.ShowStandardFailureMessage(CaughtFailureCode());
      return kStatusFailed;
    }
    if (files.fixed_names) {
      try {
        lock.emplace(kCurrentFolder);
      } catch (...) {
        const int code = CaughtFailureCode();
        screen.ShowStandardFailureMessage(code);
        if (code == kPermissionDenied) console.WriteErrorLine(kAnotherRunText);
        return kStatusFailed;
      }
    }

    // The input, a GPX one converted on the way, the point file and the
    // static screen: the first trap. The input opens first, so a missing one
    // stops the run before the point file is created; it may come from
    // today's tools (LF line ends, a byte order mark). The point file is the
    // run's own: never written over the input, never through a symbolic
    // link, and read back by pass 2 through the file pass 1 wrote. A GPX
    // failure is told as gpx2weg tells it, before any output is touched.
    bool opening_input = true;
    try {
      if (files.fixed_names) {
        data.emplace(kDataFileName, InputBytes::kLfLineEnds);
        opening_input = false;
        point_file.emplace(kPointFileName, kDataFileName, OutputKind::kOwnFile);
        unfinished.Add(kPointFileName, point_file->identity());
      } else {
        NamedInput input = OpenNamedInput(files.input);
        files.report.never_overwrite = input.identity;
        opening_input = false;
        if (input.gpx) {
          data.emplace(InputFile::FromDescriptor{},
                       gpx::ConvertGpxForDrawing(input.fd, files.shown_input, input.head,
                                                 files.folder, diag),
                       std::string_view{}, InputBytes::kLfLineEnds);
        } else {
          data.emplace(InputFile::FromDescriptor{}, input.Release(), input.head,
                       InputBytes::kLfLineEnds);
        }
        point_file.emplace(OutputFile::Unnamed{}, files.folder);
      }
      screen.DrawStaticScreen(settings);
    } catch (...) {
      data.reset();
      point_file.reset();
      const int code = CaughtFailureCode();
      if (gpx::IsGpxFailureCode(code)) {
        gpx::Warn(diag, diag.failure_text);
        return kStatusFailed;
      }
      if (opening_input && !files.fixed_names) screen.NoteInputFailure();
      FirstErrorTrap(code, state, screen, files.report);
      return kStatusFailed;
    }

    // Pass 1 to the closing banner: the second trap.
    try {
      const int threads = ThreadsForRun();
      RunPass1(*data, *point_file, state, screen, threads);
      data->Close();
      data.reset();
      InputFile points(InputFile::kReadBack, point_file->Release());
      point_file.reset();
      int status = kStatusNoValidData;
      std::vector<std::string> notes;
      DrawingPlace place;
      place.drawing = files.output;
      place.folder = files.folder;
      if (files.fixed_names) {
        place.never_overwrite_name = kDataFileName;
      } else {
        place.never_overwrite = files.report.never_overwrite;
      }
      // A point file by name goes once the drawing is complete; one without
      // a name goes with its descriptor.
      auto points_done = [&](const FileIdentity& written) {
        if (!files.fixed_names) return;
        DeleteFile(kPointFileName, &written);
        unfinished.Finished(kPointFileName);
      };
      if (HasData(state.counters)) {
        if (crs) {
          const FileIdentity written = points.identity();
          RunGeoreferencedPass(*proj, *crs, state.extents, DrawingStyleFor(settings), points,
                               place, state, screen, notes, threads);
          points_done(written);
        } else {
          DrawInThePlane(settings, state.extents, points, place, screen, threads, points_done);
        }
        status = kStatusDrawingWritten;
      } else {
        // The point file stays, as it is when there is nothing to draw.
        if (files.fixed_names) unfinished.Finished(kPointFileName);
        screen.ShowNoValidData();
      }
      screen.ShowClosingBanner();
      WriteNotes(console, notes);
      return status;
    } catch (...) {
      data.reset();
      point_file.reset();
      SecondErrorTrap(CaughtFailureCode(), state, screen, files.report);
      return kStatusFailed;
    }
  } catch (const Interruption& interruption) {
    // The files are closed; the unfinished ones go.
    data.reset();
    point_file.reset();
    unfinished.RemoveAll();
    screen.ShowInterrupted();
    return kSignalStatusBase + interruption.signal_number();
  }
}

}  // namespace

int RunWegplot(std::string_view raw_command_tail, Console& console) {
  return Convert(RunFiles{}, raw_command_tail, std::nullopt, nullptr, console);
}

int RunWegplot(const CommandLine& command, Console& console, const ProjLibrary* proj) {
  assert(!command.crs || proj != nullptr);
  if (command.NamesFiles()) {
    return Convert(NamedFiles(command), command.keyword_tail, command.crs, proj, console);
  }
  const int status = Convert(RunFiles{}, command.keyword_tail, command.crs, proj, console);
  // A GPX file put in WEG.DAT's place is read as the dump it claims to be;
  // the user is told how to draw it.
  if (status == kStatusNoValidData && FileHoldsGpx(kDataFileName)) {
    console.WriteErrorLine(std::string(kProgramName) + ": " + kDataFileName +
                           " holds a GPX file; draw it with: wegplot -i " + kDataFileName);
  }
  return status;
}

}  // namespace wegplot
