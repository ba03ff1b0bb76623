// The two error traps and the error report WEGPLOT.ER$. A trap is entered
// with the code of the failure that ended the run and reports it on a
// cleared screen; the run then ends.
//
//   FirstErrorTrap(53)  -> row 5: "    Error:  Input data file WEG.DAT not found."
//   SecondErrorTrap(62) -> row 5: "    ERROR:  Error Code: 62 ", the report
//                          "Handler 2", "Error Code: 62 ", ... written
// A failure inside a trap ends the run with the standard failure message.
#pragma once

#include <string_view>

#include "control/screen.h"
#include "input/pass1.h"

namespace wegplot {

inline constexpr const char* kErrorReportName = "WEGPLOT.ER$";

// Never written over WEG.DAT: a report name that links to it fails with 75.
void WriteErrorReport(std::string_view handler_label, int code, const Pass1State& state);

// The run ends after either; a failure inside one ends it with the standard
// failure message.
void FirstErrorTrap(int code, const Pass1State& state, Screen& screen);
void SecondErrorTrap(int code, const Pass1State& state, Screen& screen);

}  // namespace wegplot
