// The version CMakeLists.txt sets, read from the file itself, so a test can
// tell that what the program and its manual show came from there.
//   ProjectVersion() -> "1.1" for "project(wegplot VERSION 1.1 LANGUAGES CXX)"
#pragma once

#include <regex>
#include <string>

#include "support/scratch_dir.h"

namespace wegplot::testing {

inline std::string ProjectVersion() {
  const std::string cmake = ReadFile(WEGPLOT_SOURCE_DIR "/CMakeLists.txt");
  std::smatch match;
  if (!std::regex_search(cmake, match, std::regex(R"(project\(wegplot VERSION ([0-9.]+))"))) {
    return "(no version in CMakeLists.txt)";
  }
  return match[1];
}

}  // namespace wegplot::testing
