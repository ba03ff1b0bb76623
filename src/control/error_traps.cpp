/*
 * Reports the failure that ended a run, on the screen and, where called for, in an error report.
 * The first trap writes the report only if the screen has no named message for the code; the
 * second always tries to. Counters and the last record line come from the pass 1 state handed in.
 * The screen message goes out before the report is attempted, so a failing report cannot hide the
 * original error.
 */
#include "control/error_traps.h"

#include <unistd.h>

#include <optional>

#include "platform/failure.h"
#include "platform/output_file.h"
#include "textio/write_items.h"

namespace wegplot {

void WriteErrorReport(std::string_view handler_label, int code, const Pass1State& state,
                      const ReportPlace& place) {
  // Empty at first because the three destinations need different constructor arguments; one branch
  // always fills it before the dereference below.
  std::optional<OutputFile> opened;
  if (place.to_standard_error) {
    // A duplicate, so that closing the report leaves standard error itself open.
    opened.emplace(OutputFile::Descriptor{}, ::dup(STDERR_FILENO));
  } else if (place.never_overwrite) {
    opened.emplace(place.name, place.never_overwrite, OutputKind::kOwnReplacement);
  } else {
    opened.emplace(place.name, kDataFileName, OutputKind::kOwnReplacement);
  }
  OutputFile& report = *opened;
  WriteText(report, handler_label);
  EndLine(report);
  WriteText(report, "Error Code:");
  WriteNumber(report, code);
  EndLine(report);
  WriteText(report, "Data record line length:");
  WriteNumber(report, state.record_line.size());
  EndLine(report);
  WriteText(report, state.record_line);
  EndLine(report);
  WriteText(report, "WayPointRecord:");
  WriteNumber(report, state.counters.waypoints);
  EndLine(report);
  WriteText(report, "TrackLogRecord:");
  WriteNumber(report, state.counters.tracks);
  EndLine(report);
  WriteText(report, "CommentLineRecord:");
  WriteNumber(report, state.counters.comments);
  EndLine(report);
  report.Close();
}

namespace {

// Runs the part of a trap that can itself fail; such a failure is not
// trapped again. An interrupt passes on.
template <typename Body>
void RunTrapBody(Screen& screen, Body body) {
  try {
    body();
  } catch (...) {
    screen.ShowStandardFailureMessage(CaughtFailureCode());
  }
}

}  // namespace

void FirstErrorTrap(int code, const Pass1State& state, Screen& screen,
                    const ReportPlace& place) {
  if (screen.ShowFirstTrapError(code)) return;
  RunTrapBody(screen, [&] { WriteErrorReport("Handler 1", code, state, place); });
}

void SecondErrorTrap(int code, const Pass1State& state, Screen& screen,
                     const ReportPlace& place) {
  screen.ShowSecondTrapError(code);
  // The order matters: if writing the report throws, "Error file written." is skipped and the
  // failure message takes its place.
  RunTrapBody(screen, [&] {
    WriteErrorReport("Handler 2", code, state, place);
    screen.ShowReportWritten(state.record_line);
  });
}

}  // namespace wegplot
