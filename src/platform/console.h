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
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace wegplot {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

struct ScreenModel {
  std::array<std::array<char, kScreenColumns>, kScreenRows> cells;
  int row = 1;
  int column = 1;
};

enum class ConsoleOutput {
  kTerminal,  // VT100/ANSI: clear, cursor placement, text, BEL
  kPlain,     // no escape sequences; the final screen as plain lines
  kNone,      // the model only (tests)
};

class Console {
 public:
  // kTerminal when fd is a terminal, kPlain otherwise.
  static ConsoleOutput OutputFor(int fd);

  explicit Console(ConsoleOutput output = ConsoleOutput::kNone, int fd = 1);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Clear();
  // Row 1..25, column 1..80.
  void PlaceCursor(int row, int column);
  // Shows the bytes from the cursor on; text that runs past column 80 goes on
  // at column 1 of the next row, and running off the last row scrolls.
  void WriteText(std::string_view text);
  // Cursor to column 1 of the next row (scrolling on the last row).
  void EndLine();
  void Bell();

  // Brings the user's view up to date and, for plain output, prints the
  // final screen: rows up to the cursor's row or the last non-blank row,
  // trailing blanks trimmed. Idempotent.
  void Finish();

  const ScreenModel& model() const { return model_; }
  int row() const { return model_.row; }
  int column() const { return model_.column; }
  // The text of one row, all 80 cells.
  std::string RowText(int row) const;
  // Bells sounded since construction.
  std::int64_t bells() const { return bells_; }

 private:
  void Scroll();
  void MaybeRefresh();
  void Refresh();

  ScreenModel model_;
  ScreenModel shown_;
  ConsoleOutput output_;
  int fd_;
  bool finished_ = false;
  bool cleared_since_refresh_ = false;
  std::int64_t bells_ = 0;
  std::int64_t pending_bells_ = 0;
  std::uint32_t writes_since_clock_check_ = 0;
  std::chrono::steady_clock::time_point last_refresh_{};
};

}  // namespace wegplot
