// Whole runs of the program on a pseudo-terminal, its output played through a
// terminal emulator (pyte): what the user sees, cell for cell, with the cursor
// and every bell.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/run.h"
#include "support/background_run.h"
#include "support/emulated_terminal.h"
#include "support/pseudo_terminal.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::DirectoryListing;
using testing::StopWhen;
using testing::ScratchDir;
using testing::WriteFile;

// The terminal a run is shown on: its TERM (nullptr: unset) and window.
struct TerminalKind {
  const char* term = "xterm";
  unsigned short rows = 25;
  unsigned short columns = 80;
};

struct TerminalRunResult {
  std::string stream;  // every byte the program sent
  int status = -1;     // exit status; -1 when it did not exit normally
  int wait_status = 0;
};

// Runs the binary with args in the current directory on a new
// pseudo-terminal of the given kind. When marker is given, during_run(child)
// is called once, as soon as the bytes sent so far hold it.
TerminalRunResult RunOnTerminal(const std::string& args, TerminalKind kind = {},
                                const std::string& marker = "",
                                const std::function<void(pid_t)>& during_run = {}) {
  bool marker_met = marker.empty();
  const testing::PseudoTerminalRun run = testing::RunOnPseudoTerminal(
      kind.rows, kind.columns,
      [&] {
        if (kind.term != nullptr) {
          ::setenv("TERM", kind.term, 1);
        } else {
          ::unsetenv("TERM");
        }
        ::execl("/bin/sh", "sh", "-c",
                (std::string("exec ") + WEGPLOT_BINARY + " " + args).c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
      },
      [&](pid_t child, const std::string& stream) {
        if (!marker_met && stream.find(marker) != std::string::npos) {
          marker_met = true;
          during_run(child);
        }
      });
  EXPECT_TRUE(run.started) << "forkpty failed";
  EXPECT_TRUE(marker_met) << "never shown: " << marker;
  return {run.stream, run.exit_status(), run.wait_status};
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

const char kSmallInput[] =
    "A comment line\r\n"
    "W  CAMP   N36 06.000 W115 09.000 Camp\r\n"
    "T  N36 00.000 W115 18.000 first\r\n"
    "N36 12.000 W115 00.000 second\r\n"
    "Route Data\r\nR  07 DESERT RUN\r\n"
    "W  START  N36 00.000 W115 18.000 x\r\n"
    "W  FINISH N36 12.000 W115 00.000 x\r\n"
    "E  END\r\n";

// The final screen of kSmallInput with units=km plotmode=cross.
std::vector<std::string> SmallInputScreen() {
  const std::string gap(16, ' ');
  return Rows({{1, kTitleRow},
               {2, kPlusRow},
               {5, "Processing:" + std::string(23, ' ') + "Parameters:"},
               {7, "    Comment  Record:  1" + gap + "Conversion Units:   Kilometers"},
               {9, "    Waypoint Record:  1" + gap + "Map Scale Factor:   1: 1"},
               {11, "    Tracklog Record:  2" + gap + "Plotting: CROSS w/connecting lines."},
               {13, "    Route(s) Record:  2" + gap + "Distances per WGS-84 Ellipsoid Model"},
               {17, std::string(14, ' ') + "Writing output file (WEG.DXF)... completed!"},
               {20, std::string(kClosingNoticeLine1)},
               {21, std::string(kClosingNoticeLine2)},
               {22, "WEGPLOT Ver. 1.1"}});
}

// An 80x24 window is enough: row 24 is the lowest the program uses.
TEST(TerminalRun, ConversionShowsTheWholeProgressScreen) {
  REQUIRE_TOOL(testing::TerminalEmulatorAvailable(), "python3-pyte for /usr/bin/python3");
  for (const TerminalKind kind : {TerminalKind{"xterm", 25, 80}, TerminalKind{"vt100", 24, 80}}) {
    SCOPED_TRACE(std::to_string(kind.rows) + " rows");
    ScratchDir dir;
    WriteFile("WEG.DAT", kSmallInput);
    const TerminalRunResult run = RunOnTerminal("units=km plotmode=cross", kind);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.stream.find('\x1b'), std::string::npos);
    EXPECT_EQ(std::count(run.stream.begin(), run.stream.end(), '\a'), 0);
    const Emulated screen = Emulate(run.stream);
    EXPECT_EQ(screen.rows, SmallInputScreen());
    EXPECT_EQ(screen.cursor, "23 1");
  }
}

// A terminal that cannot show the screen gets what a pipe gets: the final
// screen as plain lines (the terminal turns each "\n" into CR LF), not one
// escape sequence and not one bell.
TEST(TerminalRun, TerminalsThatCannotShowTheScreenGetPlainLines) {
  const std::vector<std::string> rows = SmallInputScreen();
  std::string plain;
  std::size_t last = rows.size();
  while (last > 0 && rows[last - 1].empty()) --last;
  for (std::size_t r = 0; r < last; ++r) plain += rows[r] + "\r\n";

  const TerminalKind kinds[] = {{"dumb", 25, 80}, {nullptr, 25, 80}, {"xterm", 15, 60},
                                {"xterm", 24, 79}, {"xterm", 23, 80}};
  for (const TerminalKind& kind : kinds) {
    SCOPED_TRACE(std::string(kind.term ? kind.term : "(unset)") + " " +
                 std::to_string(kind.columns) + "x" + std::to_string(kind.rows));
    ScratchDir dir;
    WriteFile("WEG.DAT", kSmallInput);
    const TerminalRunResult run = RunOnTerminal("units=km plotmode=cross", kind);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stream, plain);
  }
  {
    // With a bell on the way: the no-data message.
    ScratchDir dir;
    WriteFile("WEG.DAT", "only a comment\r\n");
    const TerminalRunResult run = RunOnTerminal("", {"dumb", 25, 80});
    EXPECT_EQ(run.stream.find('\a'), std::string::npos);
    EXPECT_EQ(run.stream.find('\x1b'), std::string::npos);
    EXPECT_NE(run.stream.find("\r\nNo valid data present - processing halted.\r\n"),
              std::string::npos);
  }
}

TEST(TerminalRun, FailureShowsTheSecondTrapScreenWithOneBell) {
  REQUIRE_TOOL(testing::TerminalEmulatorAvailable(), "python3-pyte for /usr/bin/python3");
  ScratchDir dir;
  WriteFile("WEG.DAT", "Route Data\r\nR  01 NO END\r\nW  P1     N01 00.000 E001 00.000 x\r\n");
  const TerminalRunResult run = RunOnTerminal("");
  EXPECT_EQ(run.status, kStatusFailed);
  EXPECT_EQ(std::count(run.stream.begin(), run.stream.end(), '\a'), 1);
  const Emulated screen = Emulate(run.stream);
  EXPECT_EQ(screen.rows, Rows({{5, "    ERROR:  Error Code: 62"},
                               {10, "W  P1     N01 00.000 E001 00.000 x"},
                               {12, "Error file written."}}));
  EXPECT_EQ(screen.cursor, "24 1");
}

// "Scale Range Error: < value > " with a value of 57 characters fills row 2
// exactly; the line break after it goes to row 3, not row 4.
TEST(TerminalRun, ScaleRangeErrorThatFillsItsRowKeepsTheNextLineBelowIt) {
  REQUIRE_TOOL(testing::TerminalEmulatorAvailable(), "python3-pyte for /usr/bin/python3");
  ScratchDir dir;
  const std::string value = "1" + std::string(56, '0');
  const TerminalRunResult run = RunOnTerminal("scale=" + value);
  EXPECT_EQ(run.status, kStatusScaleRangeError);
  EXPECT_EQ(std::count(run.stream.begin(), run.stream.end(), '\a'), 1);
  const Emulated screen = Emulate(run.stream);
  const std::string error_row = "Scale Range Error: < " + value + " >";
  ASSERT_EQ(error_row.size(), 80u);
  EXPECT_EQ(screen.rows,
            Rows({{2, error_row}, {3, "Scale must be in the range of 0.1:1 to 1:1,000,000."}}));
  EXPECT_EQ(screen.cursor, "5 1");
}

// --- Interrupts ---------------------------------------------------------------

constexpr int kLargeTrackCount = 1000000;
constexpr const char* kEarlierDrawing = "earlier drawing";
// The run's first bytes: from there on the test holds the run in small steps
// (StopWhen), so that no moment of a fast run passes unseen.
constexpr const char* kClearScreen = "\x1b[2J";

std::string LargeTrackLog() {
  std::string data;
  const std::string line = "T  N36 12.000 W115 18.000 x\r\n";
  data.reserve(line.size() * kLargeTrackCount);
  for (int i = 0; i < kLargeTrackCount; ++i) data += line;
  return data;
}

// SIGINT on a real run of a large file, caught in pass 1 (WEGPLOT.$$$ being
// written) and in pass 2 (the new drawing being written, unseen, and
// WEGPLOT.$$$ not yet deleted): WEGPLOT.$$$ goes, the earlier WEG.DXF stays
// byte for byte, the screen is brought up to date with the cursor where a
// normal run leaves it, and the process ends by SIGINT.
TEST(TerminalRun, InterruptInEitherPassRemovesTheUnfinishedFiles) {
  REQUIRE_TOOL(testing::TerminalEmulatorAvailable(), "python3-pyte for /usr/bin/python3");
  const std::string data = LargeTrackLog();
  struct Case {
    const char* name;
    const char* marker;
    std::function<bool(pid_t)> in_pass;
  } cases[] = {
      // WEG.DAT is open in pass 1 alone; the point file stays into pass 2.
      {"pass 1", kClearScreen,
       [](pid_t child) {
         return std::filesystem::exists("WEGPLOT.$$$") && testing::HasFileOpen(child, "WEG.DAT");
       }},
      {"pass 2", kClearScreen,
       [](pid_t child) {
         return std::filesystem::exists("WEGPLOT.$$$") && testing::WritesUnnamedFile(child);
       }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("WEG.DAT", data);
    WriteFile("WEG.DXF", kEarlierDrawing);
    // A run that ends before it is caught (a fast or loaded machine can hide
    // the moment) starts again on the same files, kStopTries times at most.
    bool stopped_in_pass = false;
    TerminalRunResult run;
    for (int attempt = 0; attempt < testing::kStopTries && !stopped_in_pass; ++attempt) {
      WriteFile("WEG.DXF", kEarlierDrawing);
      run = RunOnTerminal("", {}, c.marker, [&](pid_t child) {
        stopped_in_pass = StopWhen(child, [&] { return c.in_pass(child); });
        ::kill(child, SIGINT);
        ::kill(child, SIGCONT);
      });
    }
    ASSERT_TRUE(stopped_in_pass) << c.name << ": the run ended before it could be stopped";
    EXPECT_TRUE(WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == SIGINT) << c.name;
    EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", "WEG.DXF"})) << c.name;
    EXPECT_EQ(testing::ReadFile("WEG.DAT"), data) << c.name;
    EXPECT_EQ(testing::ReadFile("WEG.DXF"), kEarlierDrawing) << c.name;

    const Emulated screen = Emulate(run.stream);
    EXPECT_EQ(screen.cursor, "23 1") << c.name;
    EXPECT_EQ(screen.rows[20 - 1], "") << c.name;  // no closing banner
    EXPECT_EQ(screen.rows[22 - 1], "") << c.name;
    EXPECT_EQ(std::count(run.stream.begin(), run.stream.end(), '\a'), 0) << c.name;
    if (std::string(c.name) == "pass 2") {
      // Pass 1 ended, so its last count must be on the screen.
      EXPECT_EQ(screen.rows[11 - 1].substr(0, 31), "    Tracklog Record:  1000000  ");
      EXPECT_EQ(screen.rows[17 - 1], std::string(14, ' ') + "Writing output file (WEG.DXF)...");
    } else {
      EXPECT_EQ(screen.rows[17 - 1], "") << c.name;
    }
  }
}

// A terminal whose output is stopped (Ctrl-S: tcflow TCOOFF) holds every
// write of the screen. SIGTERM still ends the run at once: within 2 s, by
// the signal, WEGPLOT.$$$ removed and the earlier WEG.DXF as it was. The
// terminal is stopped with the run held (SIGSTOP) at its first bytes, and
// the signal sent once the run waits in a screen write while the point file
// stands, so before the drawing can be put in place; a run that is not
// caught so starts again.
TEST(TerminalRun, AStoppedTerminalDoesNotHoldUpAnInterrupt) {
  const std::string data = LargeTrackLog();
  ScratchDir dir;
  WriteFile("WEG.DAT", data);
  bool stopped = false;
  bool blocked = false;
  bool ended = false;
  double seconds = -1;
  TerminalRunResult run;
  for (int attempt = 0; attempt < testing::kStopTries && !blocked; ++attempt) {
    WriteFile("WEG.DXF", kEarlierDrawing);
    run = RunOnTerminal("", {}, kClearScreen, [&](pid_t child) {
      ended = false;
      // The child's terminal opened anew, to stop its output from outside.
      const std::string terminal = "/proc/" + std::to_string(child) + "/fd/1";
      const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      const bool held = StopWhen(child, [] { return true; });
      stopped = fd >= 0 && ::tcflow(fd, TCOOFF) == 0;
      ::kill(child, SIGCONT);
      const auto caught = [&] {
        return testing::BlockedWriting(child, 1) && std::filesystem::exists("WEGPLOT.$$$");
      };
      blocked = held && testing::WaitUntil([&] {
                  siginfo_t info{};
                  return caught() || (::waitid(P_PID, static_cast<id_t>(child), &info,
                                               WEXITED | WNOHANG | WNOWAIT) == 0 &&
                                      info.si_pid == child);
                }) && caught();
      if (blocked) {
        const auto start = std::chrono::steady_clock::now();
        ::kill(child, SIGTERM);
        for (int step = 0; step < 4000 && !ended; ++step) {
          siginfo_t info{};
          ended = ::waitid(P_PID, static_cast<id_t>(child), &info,
                           WEXITED | WNOHANG | WNOWAIT) == 0 &&
                  info.si_pid == child;
          if (!ended) ::usleep(1000);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ended) ::kill(child, SIGKILL);
      }
      if (fd >= 0) {
        ::tcflow(fd, TCOON);
        ::close(fd);
      }
    });
  }
  ASSERT_TRUE(stopped) << "the terminal's output could not be stopped";
  ASSERT_TRUE(blocked) << "the run never waited in a screen write before its drawing was done";
  EXPECT_TRUE(ended) << "still running 4 s after SIGTERM";
  EXPECT_LT(seconds, 2.0);
  EXPECT_TRUE(WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == SIGTERM);
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", "WEG.DXF"}));
  EXPECT_EQ(testing::ReadFile("WEG.DXF"), kEarlierDrawing);
}

}  // namespace
}  // namespace wegplot

namespace wegplot {
namespace {

// -o - on a terminal: the drawing goes to standard output (here a file),
// byte for byte the file form's, and the whole screen to the terminal,
// the drawing named as standard output.
TEST(TerminalRun, StandardOutputDrawingLeavesTheScreenOnTheTerminal) {
  REQUIRE_TOOL(testing::TerminalEmulatorAvailable(), "python3-pyte for /usr/bin/python3");
  ScratchDir dir;
  WriteFile("trip.dat", kSmallInput);
  const TerminalRunResult file = RunOnTerminal("-i trip.dat -o file.dxf units=km");
  const TerminalRunResult piped = RunOnTerminal("-i trip.dat -o - units=km > piped.dxf");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(testing::ReadFile("piped.dxf"), testing::ReadFile("file.dxf"));
  std::vector<std::string> rows = Emulate(file.stream).rows;
  rows[17 - 1] = std::string(14, ' ') + "Writing output file (standard output)... completed!";
  EXPECT_EQ(Emulate(piped.stream).rows, rows);
}

}  // namespace
}  // namespace wegplot
