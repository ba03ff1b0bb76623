// wegplot: converts WEG.DAT in the current directory into WEG.DXF.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/help.h"
#include "app/run.h"
#include "platform/console.h"
#include "platform/interrupts.h"

int main(int argc, char** argv) {
  // The keywords are read from one command tail: the arguments joined by
  // single blanks.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail.push_back(' ');
    tail += argv[i];
  }
  // A reader of the screen output that goes away early must not turn a
  // finished conversion into a failed run.
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) then fails the write that passes it, with
  // EFBIG, which the run reports as a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
  if (const auto help = wegplot::HelpText(tail)) {
    return write(1, help->data(), help->size()) == static_cast<ssize_t>(help->size())
               ? wegplot::kStatusDrawingWritten
               : wegplot::kStatusFailed;
  }
  wegplot::InstallInterruptHandlers();
  wegplot::Console console(wegplot::Console::OutputFor(1, std::getenv("TERM")), 1);
  const int status = wegplot::RunWegplot(tail, console);
  console.Finish();
  // An interrupt ends the process by its signal, so that a calling shell or
  // script sees it; that includes one that came too late to stop the run.
  if (const int signal_number = wegplot::PendingInterrupt()) {
    wegplot::EndBySignal(signal_number);
  }
  return status;
}
