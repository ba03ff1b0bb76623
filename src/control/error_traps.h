// The two error traps and the error report WEGPLOT.ER$. A trap is entered
// with the code of the failure that ended the run; it reports on a cleared
// screen and gives the exit status.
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

// Exit status of a run ended by the standard failure message (a failure
// no trap handled), so scripts can tell it from a handled run.
inline constexpr int kUnhandledFailureStatus = 1;

void WriteErrorReport(std::string_view handler_label, int code, const Pass1State& state);

// Both return the exit status: 0, or kUnhandledFailureStatus when the trap
// itself failed.
int FirstErrorTrap(int code, const Pass1State& state, Screen& screen);
int SecondErrorTrap(int code, const Pass1State& state, Screen& screen);

// A failure no trap handles (none armed yet, or one inside a trap): the
// standard failure message; gives kUnhandledFailureStatus.
int EndWithStandardFailureMessage(int code, Screen& screen);

}  // namespace wegplot
