// The text console: a screen model of 25 rows by 80 columns with a cursor,
// rows and columns counted from 1, and what the user sees of it.
//
//   Console con(ConsoleOutput::kPlain, stdout_fd);
//   con.Clear();                   // every cell blank, cursor at 1,1
//   con.PlaceCursor(5, 5);
//   con.WriteText("Error:  ");     // cells 5,5..5,12; cursor at 5,13
//   con.EndLine();                 // cursor at 6,1
//   con.Bell();                    // one BEL to a terminal, nothing visible
//   con.Finish();                  // terminal: last update; plain: the
//                                  // final screen as plain lines
//
// The model takes every write at once. A terminal gets only the cells that
// changed, at most about 30 times a second and once at Finish, so a
// million count updates cost no more on a terminal than redirected.
//
// Cells hold 8-bit characters. A terminal shows bytes 128..255 as the PC
// character set (code page 437) in UTF-8: byte 0x81 -> "ü", 0xB0 -> "░".
// A control character written as text (codes 0..31) is stored as '?', one
// cell, except the bell character (7), which sounds the bell.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace wegplot {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// The window a terminal needs for the full-screen display: 80 columns, and
// 24 rows, since row 24 is the lowest the program writes or places the
// cursor on (row 25 is never used).
inline constexpr int kTerminalColumnsNeeded = kScreenColumns;
inline constexpr int kTerminalRowsNeeded = 24;

using ScreenCells = std::array<std::array<char, kScreenColumns>, kScreenRows>;

// Every cell a blank.
constexpr ScreenCells BlankScreenCells() {
  ScreenCells cells{};
  for (auto& row : cells) row.fill(' ');
  return cells;
}

// The column of a cursor that stands behind column 80 once a write has
// filled it: the row is full, and nothing has moved yet.
inline constexpr int kBehindLastColumn = kScreenColumns + 1;

struct ScreenModel {
  ScreenCells cells = BlankScreenCells();
  int row = 1;     // 1..25
  int column = 1;  // 1..80, or kBehindLastColumn
};

enum class ConsoleOutput {
  kTerminal,  // VT100/ANSI: clear, cursor placement, text, BEL
  kPlain,     // no escape sequences; the final screen as plain lines
  kNone,      // the model only (tests)
};

class Console {
 public:
  // kTerminal when fd is a terminal that can show the whole screen, kPlain
  // otherwise. It cannot when `term` (the value of TERM) is null, empty or
  // "dumb", or when its window is smaller than kTerminalColumnsNeeded by
  // kTerminalRowsNeeded. A window the terminal reports no size for (0 by 0,
  // as a new pseudo-terminal has) counts as large enough.
  //   OutputFor(tty 80x24, "xterm") -> kTerminal
  //   OutputFor(tty 60x15, "xterm") -> kPlain
  //   OutputFor(tty 80x25, "dumb")  -> kPlain
  //   OutputFor(pipe, "xterm")      -> kPlain
  static ConsoleOutput OutputFor(int fd, const char* term);

  // Messages apart from the screen go to error_fd.
  explicit Console(ConsoleOutput output = ConsoleOutput::kNone, int fd = 1, int error_fd = 2);
  // Finishes the console if that has not been done.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Clear();
  // Row 1..25, column 1..80; anything else raises kIllegalFunctionCall.
  void PlaceCursor(int row, int column);
  // Shows the bytes from the cursor on. A character written into column 80
  // leaves the cursor behind it, on the same row: "AB" at 3,79 -> cursor
  // 3,81 (kBehindLastColumn). The next character goes on at column 1 of the
  // next row, and running off the last row scrolls: the top row goes, a
  // blank row comes in at the bottom. "ABC" at 3,79 -> C at 4,1, cursor 4,2.
  void WriteText(std::string_view text);
  // The same, one character at a time by the rules above, without the
  // shortcut WriteText takes for a text that fits on the row and holds no
  // control character: the reference the shortcut is checked against.
  void WriteTextCellByCell(std::string_view text);
  // Cursor to column 1 of the next row (scrolling on the last row), from
  // behind column 80 as from any other column: "AB" at 3,79, then EndLine
  // -> cursor 4,1, not 5,1.
  void EndLine();
  void Bell();

  // Brings a terminal up to date now, outside the usual pace; for a caller
  // about to work a long time without writing. No effect on other outputs.
  void Update();

  // Whether a change made now would reach the user at once: always for the
  // model alone (kNone, which may be read at any time), never for plain
  // output (shown at Finish), and for a terminal when an update is due at
  // the usual pace (the clock read on the first call after an update, then
  // on every 256th). A writer with a stream of changes that each replace
  // the last may hold them back while this is false, if it makes them and
  // calls Update when it is true, and makes them before anything else
  // writes to the console or the console is finished.
  bool WantsChanges();

  // Brings the user's view up to date and, for plain output, prints the
  // final screen: rows 1 up to the last row that holds a non-blank cell,
  // trailing blanks trimmed, each line ending in "\n" (a blank screen prints
  // nothing; blank rows under the cursor are not printed). Idempotent; after
  // it, writes reach the model only.
  void Finish();

  // A line for standard error, apart from the screen, at once; the model
  // alone (kNone) keeps it in error_lines().
  //   WriteErrorLine("wegplot: ...") -> "wegplot: ...\n" on standard error
  void WriteErrorLine(std::string_view line);
  const std::string& error_lines() const { return error_lines_; }

  const ScreenModel& model() const { return model_; }
  int row() const { return model_.row; }
  int column() const { return model_.column; }
  // The text of one row, all 80 cells.
  std::string RowText(int row) const;
  // Bells sounded since construction.
  std::int64_t bells() const { return bells_; }

 private:
  void NextRow();
  void Scroll();
  void NoteChange();
  void CheckClock();
  void Refresh(std::chrono::steady_clock::time_point now);

  ScreenModel model_;
  ScreenModel shown_;  // what the terminal shows
  ConsoleOutput output_;
  int fd_;
  int error_fd_;
  std::string error_lines_;
  bool live_;  // a terminal that still gets updates
  bool finished_ = false;
  bool terminal_unknown_ = true;  // nothing drawn yet: clear it first
  bool cleared_since_refresh_ = false;
  bool changed_since_refresh_ = false;
  int terminal_row_ = 0;     // the terminal's cursor; 0 when unknown
  int terminal_column_ = 0;
  std::int64_t bells_ = 0;
  std::int64_t pending_bells_ = 0;
  std::uint32_t writes_since_clock_check_ = 0;
  std::uint32_t asks_since_clock_check_ = 0;  // WantsChanges since an update
  std::chrono::steady_clock::time_point last_refresh_{};
};

}  // namespace wegplot
