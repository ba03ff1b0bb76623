/*
 * Turns a convert command into a usage error when its --crs is combined with UNITS= or fails the
 * check against PROJ.
 */
#include "app/crs_option.h"

#include "control/parameters.h"
#include "drawing/crs.h"

namespace wegplot {

void CheckCrsOption(CommandLine& command, std::optional<ProjLibrary>& proj) {
  if (command.action != CommandLine::Action::kConvert || !command.crs.has_value()) return;
  const std::string tail = PrepareCommandTail(command.keyword_tail);
  if (FindParameter(tail, "UNITS=").found) {
    command.action = CommandLine::Action::kUsageError;
    command.usage_error =
        "--crs and UNITS= do not go together: a drawing in a coordinate system is in its own unit";
    return;
  }
  // Reached only with a --crs and no UNITS=, so other commands never construct the library here;
  // it stays in the caller's optional even when the check fails.
  proj.emplace();
  if (const auto error = CheckCrs(*proj, *command.crs)) {
    command.action = CommandLine::Action::kUsageError;
    command.usage_error = "--crs=" + *command.crs + ": " + *error;
  }
}

}  // namespace wegplot
