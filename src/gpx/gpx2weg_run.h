// The whole gpx2weg run with its error trap: reads the command line,
// converts every input into one WEG.DAT built in scratch files, puts it in
// place (or on standard output) only when complete, and reports.
//
//   RunGpx2Weg({"ride.gpx"}, 1, 2)          -> 0; WEG.DAT written; summary on fd 2
//   RunGpx2Weg({"bad.gpx"}, 1, 2)           -> 1; "gpx2weg: bad.gpx:3:7: mismatched tag"
//   RunGpx2Weg({"--decimals", "9", ...})    -> 2; usage error
#pragma once

#include <string>
#include <vector>

namespace wegplot::gpx {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// `arguments` without the program name; `out_fd` is standard output (help,
// version, "-o -"), `err_fd` standard error. Returns the exit status.
int RunGpx2Weg(const std::vector<std::string>& arguments, int out_fd, int err_fd);

}  // namespace wegplot::gpx
