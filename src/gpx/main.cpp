// gpx2weg: converts GPX files into WEG.DAT for wegplot.
#include <signal.h>

#include <string>
#include <vector>

#include "gpx/gpx2weg_run.h"
#include "platform/interrupts.h"

int main(int argc, char** argv) {
  // A reader of standard output that goes away shows as a write failure
  // (and exit status 1), not as a signal; so does a file-size limit.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    return wegplot::gpx::RunGpx2Weg(arguments, 1, 2);
  } catch (const wegplot::Interruption& interruption) {
    // Only while a named temporary file exists does a signal come this
    // way; it is removed by now.
    wegplot::EndBySignal(interruption.signal_number());
  }
}
