// The two error traps and the error report WEGPLOT.ER$. A trap is entered
// with the code of the failure that ended the run and reports it on a
// cleared screen; the run then ends.
//
//   FirstErrorTrap(53)  -> row 5: "    Error:  Input data file WEG.DAT not found."
//   SecondErrorTrap(62) -> row 5: "    ERROR:  Error Code: 62 ", the report
//                          "Handler 2", "Error Code: 62 ", ... written
// A failure inside a trap ends the run with the standard failure message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "control/screen.h"
#include "input/pass1.h"
#include "platform/file_names.h"

namespace wegplot {

inline constexpr const char* kErrorReportName = "WEGPLOT.ER$";

// Where the report goes, and the input it is never written over: WEG.DAT
// (by its name, when the report is written) unless the input is named. The
// report is a file of the run's own: a link at its name is replaced, never
// written through, and an earlier report is replaced only by a complete
// one. A drawing with no file beside it (a device, standard output) has its
// report on standard error.
//   {}                                     -> WEGPLOT.ER$, never over WEG.DAT
//   {"out/trip.err", identity of trip.gpx} -> beside the drawing out/trip.dxf
//   {.to_standard_error = true}            -> on standard error
struct ReportPlace {
  std::string name = kErrorReportName;
  std::optional<FileIdentity> never_overwrite;
  bool to_standard_error = false;
};

// A report that would be written over the input fails with 75.
void WriteErrorReport(std::string_view handler_label, int code, const Pass1State& state,
                      const ReportPlace& place = {});

// The run ends after either; a failure inside one ends it with the standard
// failure message.
void FirstErrorTrap(int code, const Pass1State& state, Screen& screen,
                    const ReportPlace& place = {});
void SecondErrorTrap(int code, const Pass1State& state, Screen& screen,
                     const ReportPlace& place = {});

}  // namespace wegplot
