// gpx2weg: converts GPX files into WEG.DAT for wegplot.
#include <signal.h>

#include <string>
#include <vector>

#include "gpx/gpx2weg_run.h"

int main(int argc, char** argv) {
  // A reader of standard output that goes away shows as a write failure
  // (and exit status 1), not as a signal.
  ::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return wegplot::gpx::RunGpx2Weg(arguments, 1, 2);
}
