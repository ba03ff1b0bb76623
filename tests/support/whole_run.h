// A whole run in the current directory with a console that draws into its
// screen model only, and the error report the second trap writes.
//   RunIn("units=km")  -> {0, console with the final screen}
//   ReportOf(62, "", 0, 0, 0) -> "Handler 2\r\nError Code: 62 \r\n..."
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/run.h"
#include "platform/console.h"

namespace wegplot::testing {

struct RunOutcome {
  int status;
  std::unique_ptr<Console> console;
  const Console& screen() const { return *console; }
};

inline RunOutcome RunIn(std::string_view tail) {
  auto console = std::make_unique<Console>();
  const int status = RunWegplot(tail, *console);
  return {status, std::move(console)};
}

// The seven lines of WEGPLOT.ER$ from the second trap.
inline std::string ReportOf(int code, std::string_view line, std::int64_t waypoints,
                            std::int64_t tracks, std::int64_t comments) {
  return "Handler 2\r\nError Code: " + std::to_string(code) +
         " \r\nData record line length: " + std::to_string(line.size()) + " \r\n" +
         std::string(line) + "\r\nWayPointRecord: " + std::to_string(waypoints) +
         " \r\nTrackLogRecord: " + std::to_string(tracks) +
         " \r\nCommentLineRecord: " + std::to_string(comments) + " \r\n";
}

}  // namespace wegplot::testing
