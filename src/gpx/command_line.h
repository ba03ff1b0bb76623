// gpx2weg's command line, by GNU conventions: options and files in any
// order, "--" ends the options, long options may be abbreviated to any
// unique prefix and take their value as "--opt=V" or "--opt V", short ones
// as "-oV" or "-o V".
//
//   gpx2weg ride.gpx                      -> inputs {ride.gpx}, output WEG.DAT
//   gpx2weg -o - --decimals=4 a.gpx b.gpx -> standard output, 4 decimals
//   gpx2weg --track 2 --force ride.gpx    -> only the second track; replace
//   gpx2weg --decimals 9 x.gpx            -> usage error: "--decimals must be 3 to 6"
//   gpx2weg --help / --version            -> the texts below
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gpx/conversion.h"

namespace wegplot::gpx {

inline constexpr std::string_view kDefaultOutput = "WEG.DAT";
inline constexpr std::string_view kStandardOutputName = "-";

struct CommandLine {
  enum class Action { kConvert, kHelp, kVersion, kUsageError };
  Action action = Action::kConvert;
  std::string usage_error;  // for kUsageError, without the program name
  std::vector<std::string> inputs;
  std::string output = std::string(kDefaultOutput);
  bool force = false;
  ConversionSettings settings;
};

// `arguments` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();  // "gpx2weg (WEGPLOT) 1.1\n"

}  // namespace wegplot::gpx
