// Tests that need a program or module the test command installs (pyte,
// ezdxf, GDAL/OGR) or a privilege the CI machine grants: run by hand, a
// missing tool skips the test; on the CI machine (CI=true) it fails it, so a
// broken install can never pass as a row of skipped tests.
//
//   TEST(TerminalRun, Screen) {
//     REQUIRE_TOOL(testing::TerminalEmulatorAvailable(), "python3-pyte");
//     ...                      // CI=true and no pyte -> fails here
//   }
#pragma once

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace wegplot::testing {

// The CI machine runs the test command with CI=true.
inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace wegplot::testing

// Ends the test when `available` is false: a skip by hand, a failure with
// CI=true. Only in a test body (it returns from the function).
#define REQUIRE_TOOL(available, tool)                                                     \
  do {                                                                                    \
    if (!(available)) {                                                                   \
      if (::wegplot::testing::RunningInCi()) {                                            \
        GTEST_FAIL() << (tool) << " is missing; with CI=true every tool must be there";   \
      }                                                                                   \
      GTEST_SKIP() << (tool) << " is missing";                                            \
    }                                                                                     \
  } while (false)
