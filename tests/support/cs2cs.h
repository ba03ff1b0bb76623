// PROJ's own command-line transform, cs2cs, as the reference for drawn
// positions: WGS 84 latitude and longitude in, the CRS's coordinates out,
// easting first. It runs on this installation as a user without settings
// would: no PROJ_ variable, a home folder of nothing, so PROJ reads its own
// folder (the database, proj.ini, the grids installed beside them).
//
//   Cs2cs("EPSG:2056", {{47.0, 8.5}}) -> {{2680721.63, 1205983.59}}
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/command.h"
#include "support/scratch_dir.h"

namespace wegplot::testing {

struct Position {
  double latitude;
  double longitude;
};
struct Projected {
  double easting;
  double northing;
};

inline bool Cs2csAvailable() { return std::system("command -v cs2cs >/dev/null") == 0; }

// Empty when cs2cs fails; a position it cannot transform gives infinities.
// `northing_first`: the CRS's own axis order puts northing first.
inline std::vector<Projected> Cs2cs(const std::string& crs, const std::vector<Position>& positions,
                                    bool northing_first = false) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("wegplot-cs2cs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "home");
  std::error_code ignored;
  std::string input;
  char line[80];
  for (const Position& p : positions) {
    std::snprintf(line, sizeof line, "%.12f %.12f\n", p.latitude, p.longitude);
    input += line;
  }
  WriteFile(folder / "in.txt", input);
  const CommandResult run = RunCommand(
      "env -i PATH=\"$PATH\" HOME='" + (folder / "home").string() + "' cs2cs -d 6 EPSG:4326 '" +
      crs + "' <'" + (folder / "in.txt").string() + "'");
  std::filesystem::remove_all(folder, ignored);
  std::vector<Projected> out;
  if (run.status != 0) return out;
  std::istringstream lines(run.output);
  std::string first, second, third;
  while (lines >> first >> second >> third) {
    auto value = [](const std::string& text) {
      return text == "*" || text == "inf" ? HUGE_VAL : std::stod(text);
    };
    Projected p{value(first), value(second)};
    if (northing_first) std::swap(p.easting, p.northing);
    out.push_back(p);
  }
  return out;
}

}  // namespace wegplot::testing
