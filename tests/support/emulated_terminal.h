// Plays a terminal byte stream through a real terminal emulator (pyte, under
// Debian's python) on an 80x25 screen: the cells shown and the cursor.
//   EmulateTerminal("\x1b[2J\x1b[3;5Hab") -> rows[2] "    ab" + blanks, 3, 7
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/command.h"

namespace wegplot::testing {

inline bool TerminalEmulatorAvailable() {
  return std::system("/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1") == 0;
}

struct EmulatedScreen {
  bool ok = false;                // the emulator ran and reported 25 rows
  std::vector<std::string> rows;  // 25 rows of 80 cells, as 8-bit bytes
  int row = 0;                    // the cursor, 1-based
  int column = 0;
};

inline EmulatedScreen EmulateTerminal(const std::string& stream, const std::string& scratch_file) {
  {
    std::ofstream file(scratch_file, std::ios::binary);
    file << stream;
  }
  const CommandResult run = RunCommand("/usr/bin/python3 " WEGPLOT_SOURCE_DIR
                                       "/tests/platform/terminal_screen.py '" +
                                       scratch_file + "'");
  std::remove(scratch_file.c_str());
  EmulatedScreen screen;
  if (run.status != 0) return screen;
  std::istringstream lines(run.output);
  std::string hex;
  for (int r = 0; r < 25 && std::getline(lines, hex); ++r) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    screen.rows.push_back(bytes);
  }
  lines >> screen.row >> screen.column;
  screen.ok = screen.rows.size() == 25 && screen.row > 0;
  return screen;
}

}  // namespace wegplot::testing
