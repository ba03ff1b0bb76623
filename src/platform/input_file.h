// Files opened for reading by name, in the current directory or where a
// name leads, and read as BufferedInput reads. Every failure raises Failure
// with the error code users know (53 file not found, 75 path/file access
// error, 76 path not found, ...).
//
//   InputFile in("WEG.DAT");     // missing -> Failure{53}; a directory -> {75}
//   int c = in.Get();            // next byte 0..255, or kEndOfData
#pragma once

#include <string>

#include "platform/buffered_input.h"
#include "platform/file_names.h"

namespace wegplot {

// A file open for reading, by its name or as BufferedInput takes one.
class InputFile : public BufferedInput {
 public:
  using BufferedInput::BufferedInput;
  explicit InputFile(const std::string& name, InputBytes bytes = InputBytes::kAsStored);

  // Which file is open; only while it is.
  FileIdentity identity() const;
};

// A blocked open that a signal cuts short ends in Interruption
// (platform/interrupt_poll.h) once an interrupt is pending.

// Opens the named file for reading as InputFile does, with its failures
// (53, 76, 75 for a directory, ...); the caller owns the descriptor.
int OpenForReading(const std::string& name);

}  // namespace wegplot
