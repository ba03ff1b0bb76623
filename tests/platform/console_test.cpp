/*
 * Checks the console's screen model on its own and then the bytes each kind of output sends. Tests
 * describe their input as lists of Op values, which RunOps replays on a console. The model tests
 * read back rows, cursor and bell count after each list, or compare two consoles fed the same
 * random texts. The output tests hand the console the write end of a pipe and compare what
 * arrives, which requires the console to be destroyed and the write end closed before the reader
 * can see the end. The last tests make the writes fail, block or be interrupted.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "support/command.h"
#include "support/failure_code.h"

namespace wegplot {
namespace {

// One console operation of a scripted test.
struct Op {
  // Only kPlace uses row and column and only kWrite uses text; the builders below leave the unused
  // fields zero or empty.
  enum Kind { kClear, kPlace, kWrite, kEndLine, kBell } kind;
  int row = 0;
  int column = 0;
  std::string text;
};

Op Clear() { return {Op::kClear, 0, 0, ""}; }
Op Place(int row, int column) { return {Op::kPlace, row, column, ""}; }
Op Write(std::string text) { return {Op::kWrite, 0, 0, std::move(text)}; }
Op End() { return {Op::kEndLine, 0, 0, ""}; }
Op Ring() { return {Op::kBell, 0, 0, ""}; }

void RunOps(Console& console, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::kClear: console.Clear(); break;
      case Op::kPlace: console.PlaceCursor(op.row, op.column); break;
      case Op::kWrite: console.WriteText(op.text); break;
      case Op::kEndLine: console.EndLine(); break;
      case Op::kBell: console.Bell(); break;
    }
  }
}

// A row of 80 cells holding `text` from column `column` on.
std::string RowOf(int column, const std::string& text) {
  // Columns count from 1, so RowOf(78, "ABC") fills indexes 77 to 79. The text must end by column
  // 80, since replace would otherwise lengthen the row and no comparison could match.
  std::string row(kScreenColumns, ' ');
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

// The expected state after ops have run on a fresh console; row, column and bells are compared in
// every case.
struct ModelCase {
  const char* name;
  std::vector<Op> ops;
  std::vector<std::pair<int, std::string>> rows;  // every other row blank
  int row;
  int column;
  std::int64_t bells = 0;
};

TEST(ConsoleModelTest, OperationsGiveCellsAndCursor) {
  const std::string full(kScreenColumns, 'x');
  // The cases turn on the cursor position behind column 80. Writing 170 characters fills 80, 80
  // and 10 cells and ends at row 3, column 11. After 160 the cursor still waits on row 2, so a
  // line break leads to row 3 and not row 4. Inside a text, \n and \r are shown as ? and do not
  // move to another row or column.
  const std::vector<ModelCase> cases = {
      {"placed text", {Place(5, 5), Write("Error:  ")}, {{5, RowOf(5, "Error:  ")}}, 5, 13},
      {"overwrite replaces only the covered cells",
       {Place(7, 5), Write("Comment  Record:"), Place(7, 7), Write("XY")},
       {{7, RowOf(5, "CoXYent  Record:")}}, 7, 9},
      {"a longer count covers a shorter one",
       {Place(11, 22), Write(" 9 "), Place(11, 22), Write(" 10 ")},
       {{11, RowOf(22, " 10 ")}}, 11, 26},
      {"text past column 80 goes on at column 1 of the next row",
       {Place(3, 78), Write("ABCDE")},
       {{3, RowOf(78, "ABC")}, {4, RowOf(1, "DE")}}, 4, 3},
      {"filling column 80 leaves the cursor behind it on the same row",
       {Place(3, 79), Write("AB")}, {{3, RowOf(79, "AB")}}, 3, kBehindLastColumn},
      {"a line break behind column 80 goes to the next row, not two down",
       {Place(3, 79), Write("AB"), End(), Write("C")},
       {{3, RowOf(79, "AB")}, {4, RowOf(1, "C")}}, 4, 2},
      {"the next character behind column 80 goes to the next row",
       {Place(3, 79), Write("AB"), Write("C")}, {{3, RowOf(79, "AB")}, {4, RowOf(1, "C")}}, 4,
       2},
      {"a bell behind column 80 does not move the cursor",
       {Place(3, 80), Write("A\a"), Ring()}, {{3, RowOf(80, "A")}}, 3, kBehindLastColumn, 2},
      {"a placement from behind column 80 goes where it says",
       {Place(3, 80), Write("A"), Place(3, 80), Write("B")}, {{3, RowOf(80, "B")}}, 3,
       kBehindLastColumn},
      {"a long text wraps over several rows",
       {Write(std::string(170, 'x'))},
       {{1, full}, {2, full}, {3, RowOf(1, std::string(10, 'x'))}}, 3, 11},
      {"two full rows and a line break end on the third row",
       {Write(std::string(160, 'x')), End()}, {{1, full}, {2, full}}, 3, 1},
      {"line end goes to column 1 of the next row",
       {Place(22, 1), Write("WEGPLOT Ver. 1.1"), End()},
       {{22, RowOf(1, "WEGPLOT Ver. 1.1")}}, 23, 1},
      {"line end on the last row scrolls",
       {Write("top"), Place(2, 1), Write("second"), Place(25, 1), Write("bottom"), End()},
       {{1, RowOf(1, "second")}, {24, RowOf(1, "bottom")}}, 25, 1},
      {"wrap on the last row scrolls",
       {Write("top"), Place(25, 79), Write("XYZ")},
       {{24, RowOf(79, "XY")}, {25, RowOf(1, "Z")}}, 25, 2},
      {"the last cell of the screen does not scroll by itself",
       {Place(25, 80), Write("Q")}, {{25, RowOf(80, "Q")}}, 25, kBehindLastColumn},
      {"the character after the last cell scrolls",
       {Place(25, 80), Write("QR")}, {{24, RowOf(80, "Q")}, {25, RowOf(1, "R")}}, 25, 2},
      {"a line break behind the last cell scrolls once",
       {Place(25, 80), Write("Q"), End()}, {{24, RowOf(80, "Q")}}, 25, 1},
      {"clear blanks every cell and homes the cursor",
       {Place(9, 9), Write("x"), Place(25, 80), End(), Clear()}, {}, 1, 1},
      {"bells neither show nor move the cursor",
       {Place(4, 4), Write("a"), Ring(), Ring(), Write("b")},
       {{4, RowOf(4, "ab")}}, 4, 6, 2},
      {"a bell character in a text sounds; other controls show as ?",
       {Place(2, 1), Write("a\tb\ac\nd\re")}, {{2, RowOf(1, "a?bc?d?e")}}, 2, 9, 1},
      {"8-bit characters are stored as they are",
       {Place(6, 1), Write("Z\x81rich \xB0\xFF")}, {{6, RowOf(1, "Z\x81rich \xB0\xFF")}}, 6, 10},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Console console;
    RunOps(console, c.ops);
    for (int r = 1; r <= kScreenRows; ++r) {
      // A row the case does not list must be entirely blank, so stray writes elsewhere on the
      // screen fail too.
      std::string want(kScreenColumns, ' ');
      for (const auto& [row, text] : c.rows) {
        if (row == r) want = text;
      }
      EXPECT_EQ(console.RowText(r), want) << "row " << r;
    }
    EXPECT_EQ(console.row(), c.row);
    EXPECT_EQ(console.column(), c.column);
    EXPECT_EQ(console.bells(), c.bells);
  }
}

TEST(ConsoleModelTest, CursorPlacementOutsideTheScreenFails) {
  // One step beyond each edge, 0 and 26 for rows and 0 and 81 for columns, and both negative.
  const std::vector<std::pair<int, int>> outside = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}};
  for (const auto& [row, column] : outside) {
    Console console;
    console.PlaceCursor(3, 4);
    EXPECT_EQ(testing::CodeOf([&] { console.PlaceCursor(row, column); }), kIllegalFunctionCall)
        << row << "," << column;
    // The refused placement must leave the cursor at 3, 4, so the range has to be checked before
    // either coordinate is stored.
    EXPECT_EQ(console.row(), 3);
    EXPECT_EQ(console.column(), 4);
  }
  Console console;
  console.PlaceCursor(25, 80);
  EXPECT_EQ(console.row(), 25);
  EXPECT_EQ(console.column(), 80);
}

// WriteText's shortcut leaves what writing cell by cell leaves: the same
// cells, cursor and bells after random texts (blanks, high bytes, control
// characters, bells; up to two rows long) at random places, near column 80
// and on the last row most of all.
TEST(ConsoleModelTest, WriteTextMatchesWritingCellByCell) {
  // The fixed seed gives the same sequence on each run, so the round number printed on failure can
  // be reproduced.
  std::mt19937 random(80);
  // The first nine characters are plain ones; kinds below relies on this order to leave out the
  // high bytes and controls.
  const std::string alphabet = std::string("AZaz09 .-") + "\x81\xB0\x7F" + "\a\t\r\n\x1b";
  // Both consoles live through all rounds, so cells, scrolling and cursor positions build up from
  // one text to the next.
  Console fast;
  Console reference;
  for (int i = 0; i < 200000; ++i) {
    // In the other two thirds of the rounds the text starts where the last one ended, which may be
    // behind column 80, a position PlaceCursor refuses.
    if (random() % 3 == 0) {
      const int row = random() % 2 ? kScreenRows : 1 + static_cast<int>(random() % kScreenRows);
      // Half of the placements fall in columns 69 to 80, so that even short texts often wrap.
      const int column = random() % 2 ? kScreenColumns - static_cast<int>(random() % 12)
                                      : 1 + static_cast<int>(random() % kScreenColumns);
      fast.PlaceCursor(row, column);
      reference.PlaceCursor(row, column);
    }
    // A quarter of the texts have 0 to 169 characters, enough to wrap more than once, and the rest
    // 0 to 11; empty texts are included.
    std::string text(random() % 4 == 0 ? random() % 170 : random() % 12, ' ');
    const std::size_t kinds = random() % 4 == 0 ? alphabet.size() : 9;  // mostly shown characters
    for (char& c : text) c = alphabet[random() % kinds];
    fast.WriteText(text);
    reference.WriteTextCellByCell(text);
    // Stops at the first difference, because the state carries over and later rounds would only
    // repeat it.
    ASSERT_EQ(fast.model().cells, reference.model().cells) << i;
    ASSERT_EQ(fast.row(), reference.row()) << i;
    ASSERT_EQ(fast.column(), reference.column()) << i;
    ASSERT_EQ(fast.bells(), reference.bells()) << i;
  }
}

// Everything a console of the given kind writes to a pipe, from the
// operations to its destruction.
std::string Capture(ConsoleOutput output, const std::vector<Op>& ops, int finishes) {
  // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that has a result.
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  {
    // With finishes at 0 the output is left to the destructor, which runs at the end of this scope
    // while the pipe is still open.
    Console console(output, fds[1]);
    RunOps(console, ops);
    for (int i = 0; i < finishes; ++i) console.Finish();
  }
  ::close(fds[1]);
  std::string bytes = testing::ReadToEnd(fds[0]);
  ::close(fds[0]);
  return bytes;
}

TEST(ConsolePlainTest, FinishPrintsTheScreenAsTrimmedLines) {
  struct PlainCase {
    const char* name;
    std::vector<Op> ops;
    std::string printed;
  };
  // In the first case Title ends in column 19 and the version starts in column 70, hence 50 blanks
  // between them. Row 4 loses its trailing blanks, and moving the cursor down to row 24 adds no
  // lines after the last text.
  const std::vector<PlainCase> cases = {
      {"blank rows above the text stay, blank rows under the cursor go",
       {Clear(), Place(1, 15), Write("Title"), Place(1, 70), Write("Ver. 1.1"), Ring(),
        Place(4, 1), Write("Error:  "), Place(4, 3), Write("\x81"), Place(6, 1),
        Write("WEGPLOT Ver. 1.1"), End(), Place(24, 1)},
       std::string(14, ' ') + "Title" + std::string(50, ' ') + "Ver. 1.1\n\n\nEr\x81or:\n\n"
                                                              "WEGPLOT Ver. 1.1\n"},
      {"a blank screen prints nothing", {Write("gone"), Clear(), Ring(), End()}, ""},
      {"the last row is printed", {Place(25, 1), Write("last  ")},
       std::string(24, '\n') + "last\n"},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Capture(ConsoleOutput::kPlain, c.ops, 1), c.printed);
  }
}

TEST(ConsolePlainTest, FinishPrintsOnceWhetherCalledOrLeftToTheDestructor) {
  const std::vector<Op> ops = {Write("abc"), Ring()};
  EXPECT_EQ(Capture(ConsoleOutput::kPlain, ops, 0), "abc\n");
  // Two calls and the destructor make three chances to print, but the text must appear once.
  EXPECT_EQ(Capture(ConsoleOutput::kPlain, ops, 2), "abc\n");
}

TEST(ConsoleNoneTest, WritesNothing) {
  const std::vector<Op> ops = {Clear(), Write("abc"), Ring(), End()};
  EXPECT_EQ(Capture(ConsoleOutput::kNone, ops, 1), "");
}

TEST(ConsoleTerminalFailureTest, AFailedWriteIsIgnored) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::close(fds[1]);  // fds[1] now names no open file
  // No descriptor may be opened between the close and the end of the test, as it could be given
  // this number and receive the output.
  Console console(ConsoleOutput::kTerminal, fds[1]);
  console.WriteText("abc");
  console.Bell();
  console.Update();
  console.Finish();
  // The model keeps the text and the bell although none of it could be sent.
  EXPECT_EQ(console.RowText(1).substr(0, 3), "abc");
  EXPECT_EQ(console.bells(), 1);
}

// A real handler is needed because an ignored signal would not interrupt a blocked write.
extern "C" void IgnoreSignal(int) {}

// A full screen of 3-byte characters, sent to a pipe that is first full and
// then drained slowly, optionally while a timer keeps interrupting the
// writes. Returns what reached the pipe after its filling.
std::string CaptureSlowly(bool interrupted) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
  // The kernel may round the requested size, so the real capacity is read back and the pipe filled
  // to exactly that. Filling is done non-blocking so that it cannot hang; the flag is then cleared
  // because the console's writes are meant to block.
  const int capacity = ::fcntl(fds[1], F_GETPIPE_SZ);
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::string filling(static_cast<std::size_t>(capacity), 'p');
  EXPECT_EQ(::write(fds[1], filling.data(), filling.size()), capacity);
  ::fcntl(fds[1], F_SETFL, 0);

  std::string received;
  std::thread reader([&] {
    // The timer's signal goes to any thread that does not block it. Blocking it here steers it to
    // the thread that is writing.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    // Gives the writer time to run into the full pipe; the small, spaced reads afterwards make
    // room only bit by bit.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
      received.append(buffer, n);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  struct sigaction old_action {};
  if (interrupted) {
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;  // no SA_RESTART: writes see EINTR
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &old_action);
    // Fires first after 1000 microseconds and then at that interval; a first value of zero would
    // leave the timer off.
    itimerval every_ms{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every_ms, nullptr);
  }
  {
    Console console(ConsoleOutput::kTerminal, fds[1]);
    // One character short of 25 * 80, so 1999 characters or 5997 bytes, more than the 4096 asked
    // for as the pipe's size.
    console.WriteText(std::string(kScreenRows * kScreenColumns - 1, '\xB0'));
    console.Finish();
  }
  if (interrupted) {
    // The timer stops before the old action returns, since a late SIGALRM under the default action
    // would end the process.
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old_action, nullptr);
  }
  ::close(fds[1]);
  // The reader sees the end only once the write end is closed, and received may be read only after
  // the join.
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received.substr(0, filling.size()), filling);
  return received.substr(filling.size());
}

TEST(ConsoleTerminalFailureTest, WritesGoOnAfterInterruptionsAndPartialWrites) {
  const std::string calm = CaptureSlowly(false);
  // Output no longer than PIPE_BUF would be written in one piece or not at all, and partial writes
  // would go untested.
  EXPECT_GT(calm.size(), static_cast<std::size_t>(PIPE_BUF));
  EXPECT_EQ(CaptureSlowly(true), calm);
}

}  // namespace
}  // namespace wegplot
