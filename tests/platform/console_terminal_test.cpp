// The console on a real pseudo-terminal, its byte stream played on a
// terminal emulator and compared with the screen model.
#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"

#include "support/command.h"
#include "support/emulated_terminal.h"
#include "support/pseudo_terminal.h"
#include "support/required_tool.h"

namespace wegplot {
namespace {

// Large enough that sending each count on its own would show in the stream's length, which the
// test holds below one byte per update.
constexpr int kCountUpdates = 200000;

// A run of the progress screen in miniature: the static text, a flood of
// count updates with bells among them, then a cleared error screen with
// 8-bit characters, a bell inside a text and a wrap that scrolls.
void DriveScreen(Console& console) {
  console.Clear();
  console.PlaceCursor(1, 15);
  console.WriteText("Route/Waypoint/Tracklog --> DXF Conversion");
  console.PlaceCursor(1, 70);
  console.WriteText("Ver. 1.1");
  console.PlaceCursor(2, 14);
  console.WriteText("+ + + + + + + + + + + + + + + + + + + + + + + + + +");
  console.EndLine();
  console.PlaceCursor(7, 5);
  console.WriteText("Comment  Record:");
  console.PlaceCursor(11, 5);
  console.WriteText("Tracklog Record:");
  // The count is rewritten in place with no explicit update, so the console itself decides when to
  // send. Each 997th pass also writes i / 997 in the upper field, which ends at 200.
  for (int i = 1; i <= kCountUpdates; ++i) {
    console.PlaceCursor(11, 22);
    console.WriteText(" " + std::to_string(i) + " ");
    if (i % 997 == 0) {
      console.PlaceCursor(7, 22);
      console.WriteText(" " + std::to_string(i / 997) + " ");
    }
    if (i % 25000 == 0) console.Bell();
    // 100000 is also a multiple of 25000, so this bell directly follows the one above and would
    // reveal a console that merges neighbouring bells.
    if (i == kCountUpdates / 2) console.Bell();  // two in a row
  }
  console.PlaceCursor(17, 15);
  console.WriteText("Writing WEG.DXF");
  console.Clear();
  console.Bell();
  console.PlaceCursor(5, 5);
  console.WriteText("ERROR:  Error Code: 62 ");
  console.EndLine();
  console.PlaceCursor(10, 1);
  // The tab takes a cell and shows as ?, while the closing \a takes none and only raises the bell
  // count.
  console.WriteText("T  N38 Z\x81rich \xB0\xDB\tend\a");
  console.EndLine();
  console.PlaceCursor(12, 1);
  console.WriteText("Error file written.");
  console.EndLine();
  // Six digits fill columns 75 to 80 of the last row and the other four wrap, which scrolls the
  // screen by one: the error text moves from row 5 to row 4, the record from row 10 to row 9.
  console.PlaceCursor(25, 75);
  console.WriteText("0123456789");
  console.PlaceCursor(24, 1);
}

// Every escape sequence must be one of: attributes off, clear, home,
// cursor placement. Returns the ones that are not.
std::vector<std::string> ForeignEscapes(const std::string& bytes) {
  std::vector<std::string> foreign;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') continue;
    // For "\x1b[11;22H" end steps over the bracket and the parameters and stops on H, the final
    // byte. If the stream breaks off inside a sequence, end reaches size() and substr takes just
    // the bytes that are left.
    std::size_t end = i + 1;
    if (end < bytes.size() && bytes[end] == '[') {
      ++end;
      while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                                    bytes[end] == ';')) {
        ++end;
      }
    }
    const std::string sequence = bytes.substr(i, end + 1 - i);
    // The length test keeps size() - 3 from wrapping around on a short sequence such as a lone
    // ESC, which then counts as foreign.
    const std::string params = sequence.size() >= 3 ? sequence.substr(2, sequence.size() - 3) : "";
    const char final = sequence.back();
    // Without parameters H means home; with them exactly one semicolon must separate row and
    // column.
    const bool placement =
        final == 'H' && (params.empty() || std::count(params.begin(), params.end(), ';') == 1);
    if (!(sequence == "\x1b[0m" || sequence == "\x1b[2J" || placement)) {
      foreign.push_back(sequence);
    }
    // The loop's own increment then steps past the final byte.
    i = end;
  }
  return foreign;
}

// The stream played on the emulator shows the model's cells and cursor.
void ExpectEmulatedAsModel(const std::string& stream, const Console& expected) {
  // Each test runs in a process of its own, beside the others.
  const std::string scratch = ::testing::TempDir() + "console_terminal_" +
                              std::to_string(::getpid()) + ".bin";
  const testing::EmulatedScreen shown = testing::EmulateTerminal(stream, scratch);
  // A failed assertion leaves only this helper, before the rows are indexed; the calling test goes
  // on.
  ASSERT_TRUE(shown.ok) << "emulator failed";
  for (int r = 1; r <= kScreenRows; ++r) {
    EXPECT_EQ(shown.rows[r - 1], expected.RowText(r)) << "row " << r;
  }
  EXPECT_EQ(shown.row, expected.row());
  EXPECT_EQ(shown.column, expected.column());
}

// Both the size and TERM decide. 24 by 80 is the smallest size accepted here although the model
// has 25 rows, one row or column less gives plain output, and a size of 0 by 0 counts as unknown
// rather than too small.
TEST(ConsoleTerminalTest, OutputForNeedsATerminalThatCanShowTheScreen) {
  constexpr auto kTerminal = ConsoleOutput::kTerminal;
  constexpr auto kPlain = ConsoleOutput::kPlain;
  struct Case {
    const char* term;  // nullptr: TERM unset
    unsigned short rows;
    unsigned short columns;
    ConsoleOutput output;
  } cases[] = {
      {"xterm", 25, 80, kTerminal}, {"vt100", 24, 80, kTerminal}, {"xterm", 50, 200, kTerminal},
      {"xterm", 0, 0, kTerminal},  // no size reported
      {"xterm", 23, 80, kPlain},    {"xterm", 24, 79, kPlain},    {"xterm", 15, 60, kPlain},
      {nullptr, 25, 80, kPlain},    {"", 25, 80, kPlain},         {"dumb", 25, 80, kPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") + " " + std::to_string(c.columns) +
                 "x" + std::to_string(c.rows));
    winsize size{};
    size.ws_row = c.rows;
    size.ws_col = c.columns;
    int master, slave;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    EXPECT_EQ(Console::OutputFor(slave, c.term), c.output);
    ::close(master);
    ::close(slave);
  }
  // A pipe is no terminal, so even a good TERM value must give plain output.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_EQ(Console::OutputFor(fds[1], "xterm"), kPlain);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(ConsoleTerminalTest, EmulatedTerminalShowsTheModelAndEveryBell) {
  REQUIRE_TOOL(testing::TerminalEmulatorAvailable(), "python3-pyte for /usr/bin/python3");
  Console expected;
  DriveScreen(expected);

  // The child repeats on a real terminal what the model above has just been through. It leaves by
  // _exit, so it doesn't run the exit handlers or flush the stdio buffers it inherited from the
  // test process.
  const testing::PseudoTerminalRun run =
      testing::RunOnPseudoTerminal(kScreenRows, kScreenColumns, [] {
        // Status 3 tells a wrongly chosen output apart from other failures when the parent reports
        // the wait status.
        if (Console::OutputFor(1, "xterm") != ConsoleOutput::kTerminal) ::_exit(3);
        {
          // The inner scope destroys the console before _exit, which would not run its destructor.
          Console console(ConsoleOutput::kTerminal, 1);
          DriveScreen(console);
          console.Finish();
        }
        ::_exit(0);
      });
  ASSERT_TRUE(run.started) << "forkpty failed";
  ASSERT_EQ(run.exit_status(), 0) << "child status " << run.wait_status;
  const std::string& stream = run.stream;

  // Screen updates may be merged but bells may not: the stream must hold one \a for each bell the
  // model counted.
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\a'), expected.bells());
  // Eight from the multiples of 25000, one extra at 100000, one after the second Clear and one
  // inside the record text.
  EXPECT_EQ(expected.bells(), 11);
  // Sending each update would take over 10 bytes per update.
  EXPECT_LT(stream.size(), static_cast<std::size_t>(kCountUpdates)) << "updates are not merged";
  EXPECT_EQ(ForeignEscapes(stream), std::vector<std::string>{});

  ExpectEmulatedAsModel(stream, expected);
  // The model itself: the error screen moved up one row by the wrap.
  EXPECT_EQ(expected.RowText(4).substr(4, 23), "ERROR:  Error Code: 62 ");
  EXPECT_EQ(expected.RowText(9).substr(0, 20), "T  N38 Z\x81rich \xB0\xDB?end");
  // Column 75 is index 74; the blank after 6789 below shows that the scrolled-in row starts empty.
  EXPECT_EQ(expected.RowText(24).substr(74), "012345");
  EXPECT_EQ(expected.RowText(25).substr(0, 5), "6789 ");
}

// The terminal's cursor behind column 80, as the model's: reached by
// writing column 80 and left by a line break, the next character or a
// placement, with updates at the awkward moments in between.
TEST(ConsoleTerminalTest, CursorBehindColumn80AgreesWithTheEmulator) {
  REQUIRE_TOOL(testing::TerminalEmulatorAvailable(), "python3-pyte for /usr/bin/python3");
  const std::string full_row(kScreenColumns, '=');
  // Lambdas without captures convert to a plain function pointer, so one script can drive both the
  // model and the console that writes.
  struct Script {
    const char* name;
    void (*drive)(Console&);
  };
  const Script scripts[] = {
      {"the run ends behind column 80",
       [](Console& c) {
         c.PlaceCursor(2, 1);
         c.WriteText(std::string(kScreenColumns, '='));
         c.Update();
       }},
      {"a line break behind column 80, updated before and after",
       [](Console& c) {
         c.PlaceCursor(2, 1);
         c.WriteText(std::string(kScreenColumns, '='));
         c.Update();
         c.EndLine();
         c.Update();
         c.WriteText("next row");
         c.EndLine();
       }},
      {"column 80 rewritten unchanged puts the cursor behind it again",
       [](Console& c) {
         // The last write changes no cell, so comparing cells alone would send nothing, yet the
         // cursor has to end behind column 80.
         c.PlaceCursor(3, 79);
         c.WriteText("AB");
         c.Update();
         c.PlaceCursor(1, 1);
         c.Update();
         c.PlaceCursor(3, 80);
         c.WriteText("B");
       }},
      {"the next character behind column 80 starts the next row",
       [](Console& c) {
         // C lands in row 4, column 1, after an update that left the terminal's cursor waiting
         // behind column 80.
         c.PlaceCursor(3, 79);
         c.WriteText("AB");
         c.Update();
         c.WriteText("C");
         c.Bell();
       }},
      {"the last cell of the screen, then a character",
       [](Console& c) {
         // Q alone must not scroll. R then does: "top" leaves the screen, Q moves up to row 24 and
         // R stands at the start of row 25.
         c.WriteText("top");
         c.PlaceCursor(25, 80);
         c.WriteText("Q");
         c.Update();
         c.WriteText("R");
       }},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    int fds[2];
    // Nothing reads until the console is gone, so a script's whole output has to fit in the pipe.
    ASSERT_EQ(::pipe(fds), 0);
    Console expected;
    script.drive(expected);
    {
      Console console(ConsoleOutput::kTerminal, fds[1]);
      script.drive(console);
      console.Finish();
    }
    ::close(fds[1]);
    // The write end must be closed by now, or the read would wait for an end that never comes.
    const std::string stream = testing::ReadToEnd(fds[0]);
    ::close(fds[0]);
    ExpectEmulatedAsModel(stream, expected);
  }
}

TEST(ConsoleTerminalTest, AnUpdateSendsOnlyTheChangedCells) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The write end stays open between updates, so the read end is made non-blocking: on an empty
  // pipe read then returns -1 and ends the loop instead of hanging.
  auto drain = [&] {
    std::string bytes;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    return bytes;
  };
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  Console console(ConsoleOutput::kTerminal, fds[1]);
  // Rows 1 to 20 are filled with b to u, so the first update has to send at least 1600 characters
  // besides its escape sequences.
  for (int r = 1; r <= 20; ++r) {
    console.PlaceCursor(r, 1);
    console.WriteText(std::string(kScreenColumns, static_cast<char>('a' + r)));
  }
  console.PlaceCursor(11, 22);
  console.WriteText(" 9 ");
  console.Update();
  EXPECT_GT(drain().size(), static_cast<std::size_t>(20 * kScreenColumns));
  console.Update();
  EXPECT_EQ(drain(), "") << "nothing changed";
  // Going from " 9 " to " 10 " changes columns 23 to 25 only: 9 becomes 1, a blank becomes 0 and
  // the row's letter becomes a blank. Three characters and a placement fit well within the 20
  // bytes allowed.
  console.PlaceCursor(11, 22);
  console.WriteText(" 10 ");
  console.Update();
  const std::string update = drain();
  EXPECT_NE(update.find("10"), std::string::npos) << update;
  EXPECT_LE(update.size(), 20u) << update;
  // The destructor runs after both descriptors are closed, so the console has to finish its output
  // here.
  console.Finish();
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace wegplot
