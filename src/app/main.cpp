// wegplot: converts WEG.DAT in the current directory into WEG.DXF, or the
// files that -i and -o name.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/crs_option.h"
#include "app/help.h"
#include "app/output_place.h"
#include "app/run.h"
#include "control/arguments.h"
#include "platform/console.h"
#include "platform/interrupts.h"

namespace {

bool WriteAll(int fd, std::string_view text) {
  return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of the screen output that goes away early must not turn a
  // finished conversion into a failed run.
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) then fails the write that passes it, with
  // EFBIG, which the run reports as a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
  wegplot::CommandLine command =
      wegplot::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // PROJ, for a drawing in a coordinate system only: loaded here, before
  // any thread, and open until the run is over.
  std::optional<wegplot::ProjLibrary> proj;
  wegplot::CheckOutputOption(command);
  wegplot::CheckCrsOption(command, proj);
  switch (command.action) {
    case wegplot::CommandLine::Action::kHelp:
      return WriteAll(1, wegplot::UsageText()) ? wegplot::kStatusDrawingWritten
                                                : wegplot::kStatusFailed;
    case wegplot::CommandLine::Action::kVersion:
      return WriteAll(1, wegplot::VersionText()) ? wegplot::kStatusDrawingWritten
                                                  : wegplot::kStatusFailed;
    case wegplot::CommandLine::Action::kUsageError:
      WriteAll(2, "wegplot: " + command.usage_error +
                      "\nTry 'wegplot --help' for more information.\n");
      return wegplot::kStatusUsageError;
    case wegplot::CommandLine::Action::kConvert:
      break;
  }
  wegplot::InstallInterruptHandlers();
  // With the drawing on standard output, the screen goes to the terminal
  // alone, or nowhere.
  const int screen_fd = wegplot::ScreenDescriptor(command);
  wegplot::Console console(wegplot::Console::OutputFor(screen_fd, std::getenv("TERM")), screen_fd);
  const int status = wegplot::RunWegplot(command, console, proj ? &*proj : nullptr);
  console.Finish();
  // An interrupt ends the process by its signal, so that a calling shell or
  // script sees it; that includes one that came too late to stop the run.
  if (const int signal_number = wegplot::PendingInterrupt()) {
    wegplot::EndBySignal(signal_number);
  }
  return status;
}
