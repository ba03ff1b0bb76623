// wegplot's command line: options and keywords in any order. A word that
// begins with "-" is an option; every other word is keyword text, and the
// keywords are looked up (control/parameters.h) in those words alone,
// joined by single blanks. An option's value is never keyword text.
//
//   {"units=km", "-i", "trip.gpx"}       -> input trip.gpx, keywords "units=km"
//   {"--output=units=km.dxf"}            -> output "units=km.dxf", no keywords
//   {"-i", "-", "-o", "t.dxf"}           -> input standard input, output t.dxf
//   {"--help"} / {"/?"} / {"--version"}  -> the help or version text
//   {"-x"}                               -> usage error "unrecognized option '-x'"
//   {"-o"}                               -> usage error "option '-o' requires a file name"
//   {"--crs=EPSG:2056"}                  -> the drawing in that coordinate system
//   {"-i", "t.gpx", "--3d", "--track", "2"} -> the second track of t.gpx, in 3D
//   {"--3d"}                             -> usage error: WEG.DAT, a dump, has no elevations
//   {"-i", "t.gpx", "--track=0"}         -> usage error "--track must be a track number ..."
//
// New options go into kValueOptions (arguments.cpp) with a field here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wegplot {

// The input name that reads standard input.
inline constexpr std::string_view kStandardInputName = "-";

struct CommandLine {
  enum class Action { kConvert, kHelp, kVersion, kUsageError };
  Action action = Action::kConvert;
  // The words that are no options, joined by single blanks: the raw command
  // tail the keyword rules read.
  std::string keyword_tail;
  // -i FILE / --input=FILE and -o FILE / --output=FILE.
  std::optional<std::string> input;
  std::optional<std::string> output;
  // --crs=CRS: the drawing in that projected coordinate system.
  std::optional<std::string> crs;
  // --3d: a GPX input drawn at its elevations.
  bool three_d = false;
  // --track N: of a GPX input's tracks, only the Nth (from 1) is drawn.
  std::optional<std::string> track;
  long long track_number = 0;  // 0: all tracks
  // For kUsageError: one line, without the program name.
  std::string usage_error;

  // True when a file was named: the run then works on named files only.
  bool NamesFiles() const { return input.has_value() || output.has_value(); }
};

// The largest --track taken; far beyond any real file.
inline constexpr long long kMaxTrackNumber = 1'000'000'000'000LL;

// `words`: the arguments without the program name. --3d and --track need
// a GPX input, which only -i can name: without it they are usage errors.
CommandLine ParseCommandLine(const std::vector<std::string>& words);

}  // namespace wegplot
