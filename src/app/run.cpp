#include "app/run.h"

#include <cassert>
#include <functional>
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
#include "gpx/gpx_records.h"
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
                    const std::function<void(const FileIdentity&)>& both_closed,
                    const GpxDrawing* gpx = nullptr) {
  const Projection projection =
      SetUpProjection(extents, settings.units->factor_per_km, settings.scale_denominator);
  screen.ShowDrawingStarted();
  ReplacementGroup group;
  OutputFile& drawing = OpenDrawingFile(group, place);
  PointFileReader points(point_file);
  DrawingStyle style = DrawingStyleFor(settings);
  style.gpx = gpx;
  WriteDrawing(points, projection, style, drawing, threads);
  const FileIdentity read = point_file.identity();
  point_file.Close();
  // No .prj of an earlier drawing in a coordinate system stays beside it.
  DropProjectionFile(group, OutputOf(place), NeverOverwrite(place));
  CommitDrawingFiles(group, place);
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
constexpr std::string_view kStandardOutputShown = "standard output";
constexpr std::string_view kReportExtension = ".err";
constexpr const char* kTryHelpText = "Try 'wegplot --help' for more information.";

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
  // What the output is: a file, a device or standard output.
  OutputPlace place = PlaceOutput(kDrawingFileName);
  std::string shown_output = kDrawingFileName;  // in messages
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
  files.place = PlaceOutput(files.output);
  files.folder = files.place.folder;
  files.shown_output = files.place.form == OutputForm::kStandardOutput
                           ? std::string(kStandardOutputShown)
                           : files.output;
  files.report.name = ReportNameFor(files.output);
  files.report.to_standard_error = !files.place.HasFilesBeside();
  return files;
}

// What a GPX input is drawn with: --3d, and --track N (0: all tracks).
struct GpxOptions {
  bool three_d = false;
  long long track = 0;
  bool Any() const { return three_d || track != 0; }
};

// What the drawing of a GPX needs of its pass 1, and the elevation's unit
// in the plane: the UNITS= unit at the SCALE= scale.
GpxDrawing GpxDrawingOf(const gpx::GpxDrawingFacts& facts, bool three_d,
                        const Settings& settings) {
  constexpr double kMetresPerKilometre = 1000;
  GpxDrawing drawing;
  drawing.track_layers = facts.track_layers;
  drawing.route_numbers = facts.route_numbers;
  drawing.waypoints = facts.counts.waypoints > 0;
  drawing.three_d = three_d;
  drawing.elevation_notes = facts.elevations.Notes();
  drawing.plane_units_per_metre =
      settings.units->factor_per_km / kMetresPerKilometre / settings.scale_denominator;
  return drawing;
}

// The count of the points --3d drew at an elevation of others.
//   "trip.gpx: 3 points without <ele> drawn at the nearest elevation of their segment, or 0"
std::string ElevationNote(std::string_view shown_input, std::int64_t without) {
  return std::string(kProgramName) + ": " + std::string(shown_input) + ": " +
         std::to_string(without) + (without == 1 ? " point" : " points") +
         " without <ele> drawn at the nearest elevation of their segment, or 0";
}

// A failure at the output, named on standard error beside the trap's
// screen: "wegplot: nodir/trip.dxf: Path not found".
void NameOutputFailure(Console& console, const RunFiles& files, int code) {
  console.WriteErrorLine(std::string(kProgramName) + ": " + files.shown_output + ": " +
                         std::string(ErrorMessageText(code)));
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
            const GpxOptions& gpx_options, const ProjLibrary* proj, Console& console) {
  Screen screen(console);
  if (!files.fixed_names) screen.NameFiles(files.shown_input, files.shown_output);
  Settings settings;
  Pass1State state;
  gpx::Diagnostics diag;
  diag.program = kProgramName;
  gpx::GpxDrawingFacts facts;
  std::optional<GpxDrawing> gpx_drawing;
  // These outlive the phases: the traps and the clean-up after an interrupt
  // still work under the lock.
  std::optional<FolderLock> lock;
  std::optional<NameLock> output_lock;
  bool output_failed = false;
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
    // One run at a time on an output (WEG.DXF may lead where a named run
    // writes too), from before anything is read.
    LockOutput(files.place, console, output_lock);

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
        if (const std::string_view noun = gpx::FormatNoun(input.format); !noun.empty()) {
          console.WriteErrorLine(std::string(kProgramName) + ": " + files.shown_input +
                                 ": this is " + std::string(noun) +
                                 ", not GPX or a GPS text dump; convert it to GPX first");
          return kStatusFailed;
        }
        if (!input.gpx && gpx_options.Any()) {
          console.WriteErrorLine(std::string(kProgramName) + ": " +
                                 (gpx_options.three_d ? "--3d" : "--track") + ": " +
                                 files.shown_input +
                                 " is a GPS text dump, which has neither elevations nor tracks");
          console.WriteErrorLine(kTryHelpText);
          return kStatusUsageError;
        }
        output_failed = true;
        point_file.emplace(OutputFile::Unnamed{}, files.folder);
        output_failed = false;
        if (input.gpx) {
          // A GPX's pass 1: the document read into the point file at once.
          gpx::ReadGpxForDrawing(input.fd, files.shown_input, input.head, gpx_options.track,
                                 *point_file, state, facts, diag);
          gpx_drawing = GpxDrawingOf(facts, gpx_options.three_d, settings);
        } else {
          data.emplace(InputFile::FromDescriptor{}, input.Release(), input.head,
                       InputBytes::kLfLineEnds);
        }
      }
      screen.DrawStaticScreen(settings);
    } catch (...) {
      data.reset();
      point_file.reset();
      const int code = CaughtFailureCode();
      if (gpx::IsGpxFailureCode(code)) {
        gpx::Warn(diag, diag.failure_text);
        if (code != gpx::kGpxUsageInInputs) return kStatusFailed;
        console.WriteErrorLine(kTryHelpText);
        return kStatusUsageError;
      }
      if (opening_input && !files.fixed_names) screen.NoteInputFailure();
      if (output_failed) screen.NoteOutputFailure();
      FirstErrorTrap(code, state, screen, files.report);
      if (output_failed) NameOutputFailure(console, files, code);
      return kStatusFailed;
    }

    // Pass 1 to the closing banner: the second trap.
    try {
      const int threads = ThreadsForRun();
      if (gpx_drawing) {
        // Read before the screen was up: its counts as they ended.
        for (const Count count : {Count::kWaypoints, Count::kRoutes, Count::kTracks}) {
          if (state.counters.Of(count) > 0) screen.CountRose(count, state.counters.Of(count));
        }
      } else {
        RunPass1(*data, *point_file, state, screen, threads);
        data->Close();
        data.reset();
      }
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
        place.to_standard_output = files.place.form == OutputForm::kStandardOutput;
        place.at_output = &output_failed;
      }
      // A point file by name goes once the drawing is complete; one without
      // a name goes with its descriptor.
      auto points_done = [&](const FileIdentity& written) {
        if (!files.fixed_names) return;
        DeleteFile(kPointFileName, &written);
        unfinished.Finished(kPointFileName);
      };
      const GpxDrawing* gpx = gpx_drawing ? &*gpx_drawing : nullptr;
      if (HasData(state.counters)) {
        if (crs) {
          const FileIdentity written = points.identity();
          DrawingStyle style = DrawingStyleFor(settings);
          style.gpx = gpx;
          RunGeoreferencedPass(*proj, *crs, state.extents, style, points, place, state, screen,
                               notes, threads);
          points_done(written);
        } else {
          DrawInThePlane(settings, state.extents, points, place, screen, threads, points_done, gpx);
        }
        status = kStatusDrawingWritten;
        if (gpx_options.three_d && facts.without_elevation > 0) {
          notes.push_back(ElevationNote(files.shown_input, facts.without_elevation));
        }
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
      const int code = CaughtFailureCode();
      SecondErrorTrap(code, state, screen, files.report);
      if (output_failed) NameOutputFailure(console, files, code);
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
  return Convert(RunFiles{}, raw_command_tail, std::nullopt, GpxOptions{}, nullptr, console);
}

int RunWegplot(const CommandLine& command, Console& console, const ProjLibrary* proj) {
  assert(!command.crs || proj != nullptr);
  const GpxOptions gpx_options{command.three_d, command.track_number};
  if (command.NamesFiles()) {
    return Convert(NamedFiles(command), command.keyword_tail, command.crs, gpx_options, proj,
                   console);
  }
  const int status =
      Convert(RunFiles{}, command.keyword_tail, command.crs, gpx_options, proj, console);
  // A GPX file put in WEG.DAT's place is read as the dump it claims to be;
  // the user is told how to draw it.
  if (status == kStatusNoValidData && FileHoldsGpx(kDataFileName)) {
    console.WriteErrorLine(std::string(kProgramName) + ": " + kDataFileName +
                           " holds a GPX file; draw it with: wegplot -i " + kDataFileName);
  }
  return status;
}

}  // namespace wegplot
