// Bytes of files for the tests of the file services: a file read back
// byte by byte, a pattern whose every piece shows where it belongs, and the
// length a file has on the disk.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "platform/buffered_input.h"

namespace wegplot::testing {

inline std::string ReadAll(BufferedInput& in) {
  std::string bytes;
  for (int c = in.Get(); c != kEndOfData; c = in.Get()) bytes.push_back(static_cast<char>(c));
  return bytes;
}

// Bytes [from, from + size) of a file whose byte i is 'a' + i % 23: a
// piece written to the wrong place or twice shows in the file's bytes.
inline std::string Pattern(std::size_t from, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (from + i) % 23);
  return bytes;
}

// The length of the named file, or -1 when there is none.
inline off_t SizeOnDisk(const char* name) {
  struct stat info;
  return ::stat(name, &info) == 0 ? info.st_size : -1;
}

}  // namespace wegplot::testing
