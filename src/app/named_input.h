// The input of a run that names it (-i FILE, or -i - for standard input):
// opened, and looked into far enough to tell a GPX document from a
// receiver dump, without losing a byte of a pipe.
//
//   OpenNamedInput("trip.gpx")  -> {fd, head "", gpx true}   (a regular file is
//                                  looked into, however long its XML prolog,
//                                  without moving its reading place)
//   OpenNamedInput("trip.kml")  -> {fd, head "", gpx false, format kKml}
//   OpenNamedInput("-"), a pipe of "T  N36 ..." -> {fd 0's copy, head "T  N36 ...", gpx false}
//   OpenNamedInput("nofile")    -> Failure{53}
#pragma once

#include <string>

#include "gpx/gpx_detection.h"
#include "platform/input_file.h"

namespace wegplot {

struct NamedInput {
  int fd = -1;  // owned: give it on with Release, else it is closed
  // Bytes taken from a pipe to tell what it holds: the input's first bytes.
  std::string head;
  bool gpx = false;
  // What the content is; a format wegplot does not draw is refused by name.
  gpx::InputFormat format = gpx::InputFormat::kOther;
  FileIdentity identity;

  NamedInput() = default;
  NamedInput(NamedInput&& other) noexcept;
  NamedInput& operator=(NamedInput&&) = delete;
  ~NamedInput();
  int Release() {
    const int fd_out = fd;
    fd = -1;
    return fd_out;
  }
};

// The name "-" reads standard input. Opening fails as InputFile's does.
NamedInput OpenNamedInput(const std::string& name);

// Whether the named regular file holds a GPX document; false for anything
// that cannot be looked into at once (a pipe, a missing file). Reads no
// byte of a file that a later read might want.
bool FileHoldsGpx(const std::string& name);

}  // namespace wegplot
