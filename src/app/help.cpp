/*
 * Answers a command tail that asks for the usage or the version with the text to print, and any
 * other tail with an empty optional, which tells the caller to carry on.
 */
#include "app/help.h"

#include "control/screen.h"

namespace wegplot {

namespace {

// Plain text that the compiler checks against nothing: a changed keyword, default, file name or
// exit status must be changed here by hand. The literals join into one string, so each line needs
// its own \n.
constexpr std::string_view kUsage =
    "Usage: wegplot [UNITS=KM|NM|FT|SM] [SCALE=N] [PLOTMODE=POINT|CIRCLE|CROSS] [LINE=OFF]\n"
    "\n"
    "Converts the GPS receiver dump WEG.DAT in the current folder into the DXF\n"
    "drawing WEG.DXF. Keywords may be given in any case and in any order.\n"
    "\n"
    "  UNITS=     distance unit: KM kilometres, NM nautical miles, FT feet,\n"
    "             SM statute miles (default SM)\n"
    "  SCALE=     N of the map scale 1:N, from 0.1 to 1000000 (default 1)\n"
    "  PLOTMODE=  mark of each track point: POINT, CIRCLE or CROSS (default POINT)\n"
    "  LINE=OFF   do not join consecutive track points (default: joined)\n"
    "\n"
    "Files, all in the current folder:\n"
    "  WEG.DAT      input: waypoints, track log and route blocks\n"
    "  WEG.DXF      output drawing (replaced)\n"
    "  WEGPLOT.$$$  temporary point file, deleted after a successful run\n"
    "  WEGPLOT.ER$  error report, written when a run ends on an error\n"
    "\n"
    "Exit status: 0 when the run ends by itself, with a drawing or with a message\n"
    "on the screen (scale out of range, no valid data, an error and its report);\n"
    "1 when a failure could not be handled (for example the error report could\n"
    "not be written).\n"
    "\n"
    "  wegplot --help | -h | /?   this text\n"
    "  wegplot --version          the version\n";

}  // namespace

std::optional<std::string> HelpText(std::string_view raw_command_tail) {
  // The whole tail must match to the byte: "--HELP", "--help units=km" and "--help" after a blank
  // all fall through to nullopt.
  if (raw_command_tail == "--help" || raw_command_tail == "-h" || raw_command_tail == "/?") {
    return std::string(kUsage);
  }
  if (raw_command_tail == "--version") {
    return "WEGPLOT " + std::string(kVersionText) + "\n";
  }
  return std::nullopt;
}

}  // namespace wegplot
