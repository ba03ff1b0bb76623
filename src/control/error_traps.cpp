#include "control/error_traps.h"

#include <new>

#include "platform/failure.h"
#include "platform/files.h"
#include "textio/write_items.h"

namespace wegplot {

void WriteErrorReport(std::string_view handler_label, int code, const Pass1State& state) {
  OutputFile report(kErrorReportName, kDataFileName);
  WriteText(report, handler_label);
  EndLine(report);
  WriteText(report, "Error Code:");
  WriteNumber(report, std::int64_t{code});
  EndLine(report);
  WriteText(report, "Data record line length:");
  WriteNumber(report, static_cast<std::int64_t>(state.record_line.size()));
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

void ShowStandardFailureMessage(int code, Console& console) {
  if (console.column() != 1) EndLine(console);
  WriteText(console, ErrorMessageText(code));
  EndLine(console);
}

namespace {

// Runs the part of a trap that can itself fail; such a failure is not
// trapped again.
template <typename Body>
void RunTrapBody(Console& console, Body body) {
  try {
    body();
  } catch (const Failure& failure) {
    ShowStandardFailureMessage(failure.code(), console);
  } catch (const std::bad_alloc&) {
    ShowStandardFailureMessage(kOutOfStringSpace, console);
  }
}

}  // namespace

void FirstErrorTrap(int code, const Pass1State& state, Console& console) {
  console.Clear();
  console.Bell();
  console.PlaceCursor(5, 5);
  WriteText(console, "Error:  ");
  switch (code) {
    case kFileNotFound:
      WriteText(console, "Input data file WEG.DAT not found.");
      EndLine(console);
      return;
    case kDiskFull:
      WriteText(console, "Insufficient disk space.");
      EndLine(console);
      return;
    case kPathFileAccessError:
      WriteText(console, "Path and/or File access error.");
      EndLine(console);
      return;
    default:
      WriteText(console, "Error Code: ");
      WriteNumber(console, std::int64_t{code});
      EndLine(console);
      RunTrapBody(console, [&] { WriteErrorReport("Handler 1", code, state); });
  }
}

void SecondErrorTrap(int code, const Pass1State& state, Console& console) {
  console.Clear();
  console.Bell();
  console.PlaceCursor(5, 5);
  WriteText(console, "ERROR:  ");
  WriteText(console, "Error Code:");
  WriteNumber(console, std::int64_t{code});
  EndLine(console);
  RunTrapBody(console, [&] {
    WriteErrorReport("Handler 2", code, state);
    console.PlaceCursor(10, 1);
    WriteText(console, state.record_line);
    EndLine(console);
    console.PlaceCursor(12, 1);
    WriteText(console, "Error file written.");
    EndLine(console);
    console.PlaceCursor(24, 1);
  });
}

void EnterErrorTrap(ArmedTrap trap, int code, const Pass1State& state, Console& console) {
  switch (trap) {
    case ArmedTrap::kFirst: return FirstErrorTrap(code, state, console);
    case ArmedTrap::kSecond: return SecondErrorTrap(code, state, console);
    case ArmedTrap::kNone: break;
  }
  ShowStandardFailureMessage(code, console);
}

}  // namespace wegplot
