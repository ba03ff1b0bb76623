/*
 * Turns a command whose coordinate system cannot be used into a usage error by rewriting it in
 * place, with the keyword conflict tested before PROJ is loaded.
 */
#include "app/crs_option.h"

#include "control/parameters.h"
#include "drawing/crs.h"

namespace wegplot {

void CheckCrsOption(CommandLine& command, std::optional<ProjLibrary>& proj) {
  if (command.action != CommandLine::Action::kConvert || !command.crs.has_value()) return;
  const std::string tail = PrepareCommandTail(command.keyword_tail);
  // With both keywords given, the message names UNITS= alone, being the first found.
  for (const char* keyword : {"UNITS=", "SCALE="}) {
    if (FindParameter(tail, keyword).found) {
      command.action = CommandLine::Action::kUsageError;
      command.usage_error = std::string("--crs and ") + keyword +
                            " do not go together: a drawing in a coordinate system is in its "
                            "own unit, at 1:1";
      return;
    }
  }
  // proj stays filled even when CheckCrs then refuses the system.
  proj.emplace();
  if (const auto error = CheckCrs(*proj, *command.crs)) {
    command.action = CommandLine::Action::kUsageError;
    command.usage_error = "--crs=" + *command.crs + ": " + *error;
  }
}

}  // namespace wegplot
