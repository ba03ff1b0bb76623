// What gpx2weg tells its user on standard error: warnings as they happen,
// and the text of the failure that ends a run. A failure is raised as a
// Failure whose text waits here for the error trap to print it.
//
//   Warn(diag, "ride.gpx:12: trkpt skipped: lat missing")
//       -> "gpx2weg: ride.gpx:12: trkpt skipped: lat missing\n" on stderr
//   Fail(diag, kGpxMalformed, "ride.gpx:3:7: mismatched tag")
//       -> throws Failure{kGpxMalformed}; diag.failure_text holds the text
#pragma once

#include <string>
#include <string_view>

namespace wegplot::gpx {

inline constexpr std::string_view kProgramName = "gpx2weg";

// gpx2weg's own failure codes, numbered apart from wegplot's. Users see the
// text, never the number; every failure but kGpxUsageInInputs exits with
// status 1.
inline constexpr int kGpxInputFailure = 201;   // an input cannot be opened or read
inline constexpr int kGpxMalformed = 202;      // not well-formed XML, or no GPX root
inline constexpr int kGpxOutputExists = 203;   // the output exists and --force is missing
inline constexpr int kGpxOutputFailure = 204;  // the output cannot be made or written
// A usage error that only the inputs show (--track beyond their tracks, an
// output that is an input); it exits with the usage status, 2.
inline constexpr int kGpxUsageInInputs = 205;

// True for the codes above: failures whose text waits in Diagnostics.
inline constexpr bool IsGpxFailureCode(int code) {
  return code >= kGpxInputFailure && code <= kGpxUsageInInputs;
}

struct Diagnostics {
  int fd = 2;                // where warnings and the failure text go
  std::string failure_text;  // set by Fail, printed by the error trap
  // The name that opens each line; wegplot, reading GPX itself, puts its own.
  std::string_view program = kProgramName;
};

// diag.program + ": " + text + "\n" on diag.fd, at once.
void Warn(Diagnostics& diag, std::string_view text);

[[noreturn]] void Fail(Diagnostics& diag, int code, std::string text);

// Fail with "NAME: <the system's reason for os_error>".
[[noreturn]] void FailWithSystemError(Diagnostics& diag, int code, std::string_view name,
                                      int os_error);

}  // namespace wegplot::gpx
