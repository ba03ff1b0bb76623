#include "app/run.h"

#include <cassert>
#include <optional>
#include <string>
#include <vector>

#include "app/georeferenced_pass.h"
#include "app/named_input.h"
#include "app/output_place.h"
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
#include "platform/replacement_group.h"
#include "platform/thread_count.h"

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
  if (!settings.crs.empty() && settings.scale_given) style.plot_scale = settings.scale_denominator;
  return style;
}

}  // namespace

void RunSecondPass(const Settings& settings, const Extents& extents, InputFile& point_file,
                   Screen& screen, UnfinishedFiles& unfinished, int threads) {
  const Projection projection =
      SetUpProjection(extents, settings.units->factor_per_km, settings.scale_denominator);
  screen.ShowDrawingStarted();
  ReplacementGroup group;
  const OutputPlace place = PlaceOutput(kDrawingFileName);
  const std::optional<FileIdentity> input = IdentityOf(std::string(kDataFileName));
  OutputFile& drawing = OpenDrawing(group, place, input);
  PointFileReader points(point_file);
  WriteDrawing(points, projection, DrawingStyleFor(settings), drawing, threads);
  const FileIdentity written = point_file.identity();
  point_file.Close();
  DropProjectionFile(group, place, input);
  group.Commit();
  DeleteFile(kPointFileName, &written);
  unfinished.Finished(kPointFileName);
  screen.ShowDrawingCompleted();
}

namespace {

// The lines the run has for standard error once its screen is complete.
void WriteNotes(Console& console, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) console.WriteErrorLine(note);
}

// Each phase runs under the trap that covers it, and a trap finds the files
// of the phase it interrupts closed, with what they hold. An interrupt is no
// failure: it passes every trap and ends the run at the bottom.
int RunFixedNames(std::string_view raw_command_tail, const std::optional<std::string>& crs,
                  const ProjLibrary* proj, Console& console) {
  Screen screen(console);
  Settings settings;
  Pass1State state;
  // These outlive the phases: the traps and the clean-up after an interrupt
  // still work under the lock.
  std::optional<FolderLock> lock;
  std::optional<NameLock> output_lock;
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
      settings.crs = crs.value_or("");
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
    // WEG.DXF may lead elsewhere, where a named run may write it too.
    LockOutput(PlaceOutput(kDrawingFileName), console, output_lock);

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
      InputFile points(InputFile::kReadBack, files->point_file.Release());
      files.reset();
      const Counters& counts = state.counters;
      int status = kStatusNoValidData;
      std::vector<std::string> notes;
      if ((counts.waypoints > 0 || counts.tracks > 0 || counts.routes > 0) && crs) {
        const FileIdentity written = points.identity();
        DrawingPlace place;
        place.never_overwrite_name = kDataFileName;
        RunGeoreferencedPass(*proj, *crs, state.extents, DrawingStyleFor(settings), points, place,
                             state, screen, notes, threads);
        DeleteFile(kPointFileName, &written);
        unfinished.Finished(kPointFileName);
        status = kStatusDrawingWritten;
      } else if (counts.waypoints > 0 || counts.tracks > 0 || counts.routes > 0) {
        RunSecondPass(settings, state.extents, points, screen, unfinished, threads);
        status = kStatusDrawingWritten;
      } else {
        // The point file stays, as it is when there is nothing to draw.
        unfinished.Finished(kPointFileName);
        screen.ShowNoValidData();
      }
      screen.ShowClosingBanner();
      WriteNotes(console, notes);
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

}  // namespace

int RunWegplot(std::string_view raw_command_tail, Console& console) {
  return RunFixedNames(raw_command_tail, std::nullopt, nullptr, console);
}

namespace {

// The name stderr's lines begin with.
constexpr std::string_view kProgramName = "wegplot";
constexpr std::string_view kStandardInputShown = "standard input";
constexpr std::string_view kStandardOutputShown = "standard output";
constexpr std::string_view kReportExtension = ".err";

// The files of a run with -i or -o.
struct NamedFiles {
  std::string input;        // as given; "-" is standard input
  std::string shown_input;  // in messages
  std::string output;       // as given, WEG.DXF without -o
  // The folder of the file the output's links lead to: the point file and
  // the scratch files go there, where the new drawing is built too.
  std::string folder;
  OutputPlace place;
  std::string shown_output;  // in messages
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

NamedFiles NameFiles(const CommandLine& command) {
  NamedFiles files;
  files.input = command.input.value_or(kDataFileName);
  files.shown_input =
      files.input == kStandardInputName ? std::string(kStandardInputShown) : files.input;
  files.output = command.output.value_or(kDrawingFileName);
  files.place = PlaceOutput(files.output);
  files.folder = files.place.folder;
  files.shown_output = files.place.form == OutputForm::kStandardOutput
                           ? std::string(kStandardOutputShown)
                           : files.output;
  files.report.name = ReportNameFor(files.output);
  files.report.to_standard_error = !files.place.HasFilesBeside();
  return files;
}

// Pass 2 of a named run: the drawing from the point file as pass 1 wrote
// it, built beside the output and put in its place only when complete; an
// output that is the input is refused (75) before the drawing is begun.
void RunNamedSecondPass(const Settings& settings, const Extents& extents, InputFile& points,
                        Screen& screen, const NamedFiles& files, int threads,
                        bool& output_failed) {
  const Projection projection =
      SetUpProjection(extents, settings.units->factor_per_km, settings.scale_denominator);
  screen.ShowDrawingStarted();
  ReplacementGroup group;
  output_failed = true;
  OutputFile& drawing = OpenDrawing(group, files.place, files.report.never_overwrite);
  output_failed = false;
  PointFileReader reader(points);
  WriteDrawing(reader, projection, DrawingStyleFor(settings), drawing, threads);
  points.Close();
  DropProjectionFile(group, files.place, files.report.never_overwrite);
  output_failed = true;
  group.Commit();
  output_failed = false;
  screen.ShowDrawingCompleted();
}

// A failure at the output, named on standard error beside the trap's
// screen: "wegplot: nodir/trip.dxf: Path not found".
void NameOutputFailure(Console& console, const NamedFiles& files, int code) {
  console.WriteErrorLine(std::string(kProgramName) + ": " + files.shown_output + ": " +
                         std::string(ErrorMessageText(code)));
}

// A run with -i or -o: the run of the fixed names, on these files, without
// the folder lock. Its point file and every file it builds have no name
// while it works, so nothing of it stays behind but the drawing or the
// report, whatever happens.
int RunNamed(const CommandLine& command, const ProjLibrary* proj, Console& console) {
  NamedFiles files = NameFiles(command);
  Screen screen(console);
  screen.NameFiles(files.shown_input, files.shown_output);
  Settings settings;
  Pass1State state;
  gpx::Diagnostics diag;
  diag.program = kProgramName;
  std::optional<InputFile> data;
  std::optional<OutputFile> point_file;
  std::optional<NameLock> output_lock;
  bool output_failed = false;
  screen.Clear();
  try {
    try {
      const std::string command_tail = PrepareCommandTail(command.keyword_tail);
      if (const auto error = ReadParameters(command_tail, settings)) {
        screen.ShowScaleRangeError(error->value);
        return kStatusScaleRangeError;
      }
      settings.crs = command.crs.value_or("");
    } catch (...) {
      screen.ShowStandardFailureMessage(CaughtFailureCode());
      return kStatusFailed;
    }
    // One run at a time on an output, from before anything is read.
    LockOutput(files.place, console, output_lock);

    // The input, a GPX one converted on the way, the point file and the
    // static screen: the first trap. A GPX failure is told as gpx2weg
    // tells it, before any output is touched.
    bool opening_input = true;
    try {
      NamedInput input = OpenNamedInput(files.input);
      files.report.never_overwrite = input.identity;
      opening_input = false;
      if (input.gpx) {
        data.emplace(InputFile::FromDescriptor{},
                     gpx::ConvertGpxForDrawing(input.fd, files.shown_input, input.head,
                                               files.folder, diag, files.shown_output),
                     std::string_view{}, InputBytes::kLfLineEnds);
      } else {
        data.emplace(InputFile::FromDescriptor{}, input.Release(), input.head,
                     InputBytes::kLfLineEnds);
      }
      output_failed = true;
      point_file.emplace(OutputFile::Unnamed{}, files.folder);
      output_failed = false;
      screen.DrawStaticScreen(settings);
    } catch (...) {
      data.reset();
      point_file.reset();
      const int code = CaughtFailureCode();
      if (gpx::IsGpxFailureCode(code)) {
        gpx::Warn(diag, diag.failure_text);
        return kStatusFailed;
      }
      if (opening_input) screen.NoteInputFailure();
      if (output_failed) screen.NoteOutputFailure();
      FirstErrorTrap(code, state, screen, files.report);
      if (output_failed) NameOutputFailure(console, files, code);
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
      const Counters& counts = state.counters;
      int status = kStatusNoValidData;
      std::vector<std::string> notes;
      if ((counts.waypoints > 0 || counts.tracks > 0 || counts.routes > 0) && command.crs) {
        DrawingPlace place;
        place.drawing = files.output;
        place.folder = files.folder;
        place.never_overwrite = files.report.never_overwrite;
        place.to_standard_output = files.place.form == OutputForm::kStandardOutput;
        place.at_output = &output_failed;
        RunGeoreferencedPass(*proj, *command.crs, state.extents, DrawingStyleFor(settings),
                             points, place, state, screen, notes, threads);
        status = kStatusDrawingWritten;
      } else if (counts.waypoints > 0 || counts.tracks > 0 || counts.routes > 0) {
        RunNamedSecondPass(settings, state.extents, points, screen, files, threads,
                           output_failed);
        status = kStatusDrawingWritten;
      } else {
        screen.ShowNoValidData();
      }
      screen.ShowClosingBanner();
      WriteNotes(console, notes);
      return status;
    } catch (...) {
      data.reset();
      point_file.reset();
      const int code = CaughtFailureCode();
      SecondErrorTrap(code, state, screen, files.report);
      if (output_failed) NameOutputFailure(console, files, code);
      return kStatusFailed;
    }
  } catch (const Interruption& interruption) {
    data.reset();
    point_file.reset();
    screen.ShowInterrupted();
    return kSignalStatusBase + interruption.signal_number();
  }
}

}  // namespace

int RunWegplot(const CommandLine& command, Console& console, const ProjLibrary* proj) {
  assert(!command.crs || proj != nullptr);
  if (command.NamesFiles()) return RunNamed(command, proj, console);
  const int status = RunFixedNames(command.keyword_tail, command.crs, proj, console);
  // A GPX file put in WEG.DAT's place is read as the dump it claims to be;
  // the user is told how to draw it.
  if (status == kStatusNoValidData && FileHoldsGpx(kDataFileName)) {
    console.WriteErrorLine(std::string(kProgramName) + ": " + kDataFileName +
                           " holds a GPX file; draw it with: wegplot -i " + kDataFileName);
  }
  return status;
}

}  // namespace wegplot
