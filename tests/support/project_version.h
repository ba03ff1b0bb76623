// The version CMakeLists.txt sets, read from the file itself, so a test can
// tell that what the program and its manual show came from there.
//   ProjectVersion() -> "1.1" for "project(wegplot VERSION 1.1 LANGUAGES CXX)"
#pragma once

#include <string>

#include "support/scratch_dir.h"

namespace wegplot::testing {

inline std::string ProjectVersion() {
  const std::string cmake = ReadFile(WEGPLOT_SOURCE_DIR "/CMakeLists.txt");
  const std::string key = "project(wegplot VERSION ";
  const std::size_t start = cmake.find(key);
  if (start == std::string::npos) return "(no version in CMakeLists.txt)";
  const std::size_t begin = start + key.size();
  const std::size_t end = cmake.find_first_not_of("0123456789.", begin);
  return cmake.substr(begin, end - begin);
}

}  // namespace wegplot::testing
