// Whole runs of the program on a pseudo-terminal, its output played through a
// terminal emulator (pyte): what the user sees, cell for cell, with the cursor
// and every bell.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/run.h"
#include "support/emulated_terminal.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// Runs the binary with args in the current directory on a new 80x25
// pseudo-terminal; returns every byte it sent.
std::string RunOnTerminal(const std::string& args) {
  int master = -1;
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", (std::string("exec ") + WEGPLOT_BINARY + " " + args).c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string stream;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      stream.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EOF, or EIO once the child has gone
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return stream;
}

// The emulated rows with their trailing blanks trimmed, and the cursor.
struct Emulated {
  std::vector<std::string> rows;
  std::string cursor;  // "row column", 1-based
};

Emulated Emulate(const std::string& stream) {
  const testing::EmulatedScreen shown = testing::EmulateTerminal(stream, "stream.bin");
  EXPECT_TRUE(shown.ok) << "emulator failed";
  Emulated screen;
  for (std::string text : shown.rows) {
    text.erase(text.find_last_not_of(' ') + 1);
    screen.rows.push_back(text);
  }
  screen.cursor = std::to_string(shown.row) + " " + std::to_string(shown.column);
  return screen;
}

std::vector<std::string> Rows(std::initializer_list<std::pair<int, std::string>> filled) {
  std::vector<std::string> rows(25);
  for (const auto& [row, text] : filled) rows[row - 1] = text;
  return rows;
}

const std::string kTitleRow = std::string(14, ' ') +
                              "Garmin Route/Waypoint/Tracklog --> DXF Conversion" +
                              std::string(6, ' ') + "Ver. 1.1";
const std::string kPlusRow =
    std::string(13, ' ') + "+ + + + + + + + + + + + + + + + + + + + + + + + + +";

TEST(TerminalRun, ConversionShowsTheWholeProgressScreen) {
  if (!testing::TerminalEmulatorAvailable()) GTEST_SKIP() << "python3-pyte is not installed for /usr/bin/python3";
  ScratchDir dir;
  WriteFile("WEG.DAT",
            "A comment line\r\n"
            "W  CAMP   N36 06.000 W115 09.000 Camp\r\n"
            "T  N36 00.000 W115 18.000 first\r\n"
            "N36 12.000 W115 00.000 second\r\n"
            "Route Data\r\nR  07 DESERT RUN\r\n"
            "W  START  N36 00.000 W115 18.000 x\r\n"
            "W  FINISH N36 12.000 W115 00.000 x\r\n"
            "E  END\r\n");
  const std::string stream = RunOnTerminal("units=km plotmode=cross");
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\a'), 0);
  const Emulated screen = Emulate(stream);
  const std::string gap(16, ' ');
  EXPECT_EQ(screen.rows,
            Rows({{1, kTitleRow},
                  {2, kPlusRow},
                  {5, "Processing:" + std::string(23, ' ') + "Parameters:"},
                  {7, "    Comment  Record:  1" + gap + "Conversion Units:   Kilometers"},
                  {9, "    Waypoint Record:  1" + gap + "Map Scale Factor:   1: 1"},
                  {11, "    Tracklog Record:  2" + gap + "Plotting: CROSS w/connecting lines."},
                  {13, "    Route(s) Record:  2" + gap + "Distances per WGS-84 Ellipsoid Model"},
                  {17, std::string(14, ' ') + "Writing output file (WEG.DXF)... completed!"},
                  {20, std::string(kClosingNoticeLine1)},
                  {21, std::string(kClosingNoticeLine2)},
                  {22, "WEGPLOT Ver. 1.1"}}));
  EXPECT_EQ(screen.cursor, "23 1");
}

TEST(TerminalRun, FailureShowsTheSecondTrapScreenWithOneBell) {
  if (!testing::TerminalEmulatorAvailable()) GTEST_SKIP() << "python3-pyte is not installed for /usr/bin/python3";
  ScratchDir dir;
  WriteFile("WEG.DAT", "Route Data\r\nR  01 NO END\r\nW  P1     N01 00.000 E001 00.000 x\r\n");
  const std::string stream = RunOnTerminal("");
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\a'), 1);
  const Emulated screen = Emulate(stream);
  EXPECT_EQ(screen.rows, Rows({{5, "    ERROR:  Error Code: 62"},
                               {10, "W  P1     N01 00.000 E001 00.000 x"},
                               {12, "Error file written."}}));
  EXPECT_EQ(screen.cursor, "24 1");
}

}  // namespace
}  // namespace wegplot
