#include "platform/console.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/failure.h"
#include "platform/interrupt_poll.h"

namespace wegplot {

namespace {

constexpr char kBellCharacter = '\a';
constexpr char kControlStandIn = '?';
// Codes below this are control characters: the bell, or a stand-in cell.
constexpr unsigned char kFirstShownCode = 32;
// Between two terminal updates at least this long (about 30 a second).
constexpr std::chrono::milliseconds kRefreshInterval{33};
// In a run of changes the clock is read only once per this many.
constexpr std::uint32_t kChangesPerClockCheck = 256;
// Unchanged cells up to this many between two changed ones are sent again
// rather than jumped over, as that is shorter than a cursor placement.
constexpr int kMaxRewrittenGap = 4;
constexpr int kPollMilliseconds = 100;

// Bytes 128..255 of the PC character set, each in UTF-8.
constexpr const char* kHighCharacters[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};
constexpr const char* kDeleteCharacter = "⌂";

// Appends one cell as the terminal must receive it: 'A' -> "A",
// '\x81' -> "ü" (UTF-8), '\x7F' -> "⌂".
void AppendCell(std::string& out, char cell) {
  const auto code = static_cast<unsigned char>(cell);
  if (code >= 128) {
    out += kHighCharacters[code - 128];
  } else if (code == 127) {
    out += kDeleteCharacter;
  } else if (code < kFirstShownCode) {
    out += kControlStandIn;
  } else {
    out += cell;
  }
}

// "\x1b[12;5H": the terminal's cursor to row 12, column 5.
void AppendCursorPlacement(std::string& out, int row, int column) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "\x1b[%d;%dH", row, column);
  out.append(text, static_cast<std::size_t>(length));
}

// Whether fd takes more bytes within kPollMilliseconds.
bool TakesBytesSoon(int fd) {
  pollfd wait{fd, POLLOUT, 0};
  return ::poll(&wait, 1, kPollMilliseconds) > 0 && (wait.revents & POLLOUT) != 0;
}

// Writes all bytes, going on after interruptions and partial writes; true
// when all went out. A failure is dropped: the screen is the user's view,
// not a file of ours. Once an interrupt is pending, only what the terminal
// takes at once goes out, so that a terminal whose output is stopped
// (Ctrl-S) cannot hold up the end of the run.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    if (PendingInterrupt() != 0 && !TakesBytesSoon(fd)) return false;
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{fd, POLLOUT, 0};
      if (::poll(&wait, 1, kPollMilliseconds) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The row without its trailing blanks: "AB  " -> "AB".
std::string_view TrimmedRow(const std::array<char, kScreenColumns>& cells) {
  std::size_t length = cells.size();
  while (length > 0 && cells[length - 1] == ' ') --length;
  return {cells.data(), length};
}

}  // namespace

ConsoleOutput Console::OutputFor(int fd, const char* term) {
  if (!::isatty(fd)) return ConsoleOutput::kPlain;
  if (term == nullptr || std::string_view(term).empty() || std::string_view(term) == "dumb") {
    return ConsoleOutput::kPlain;
  }
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && (size.ws_row != 0 || size.ws_col != 0) &&
      (size.ws_col < kTerminalColumnsNeeded || size.ws_row < kTerminalRowsNeeded)) {
    return ConsoleOutput::kPlain;
  }
  return ConsoleOutput::kTerminal;
}

Console::Console(ConsoleOutput output, int fd, int error_fd)
    : output_(output),
      fd_(fd),
      error_fd_(error_fd),
      live_(output == ConsoleOutput::kTerminal),
      // The first change is shown at once.
      last_refresh_(std::chrono::steady_clock::now() - kRefreshInterval) {}

Console::~Console() { Finish(); }

void Console::Clear() {
  model_.cells = BlankScreenCells();
  model_.row = 1;
  model_.column = 1;
  cleared_since_refresh_ = true;
  NoteChange();
}

void Console::PlaceCursor(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    Raise(kIllegalFunctionCall);
  }
  model_.row = row;
  model_.column = column;
}

void Console::WriteText(std::string_view text) {
  // Most texts (counts, labels) fit on the cursor's row and hold no control
  // character: then they are the cells as they stand.
  const auto at = static_cast<std::size_t>(model_.column - 1);
  if (model_.column != kBehindLastColumn && text.size() <= kScreenColumns - at &&
      std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= kFirstShownCode; })) {
    if (text.empty()) return;
    std::memcpy(model_.cells[model_.row - 1].data() + at, text.data(), text.size());
    model_.column += static_cast<int>(text.size());
    NoteChange();
    return;
  }
  WriteTextCellByCell(text);
}

void Console::WriteTextCellByCell(std::string_view text) {
  bool wrote = false;
  for (const char c : text) {
    if (c == kBellCharacter) {
      Bell();
      continue;
    }
    if (model_.column == kBehindLastColumn) {
      model_.column = 1;
      NextRow();
    }
    const auto code = static_cast<unsigned char>(c);
    model_.cells[model_.row - 1][model_.column - 1] = code < kFirstShownCode ? kControlStandIn : c;
    wrote = true;
    ++model_.column;
  }
  if (wrote) NoteChange();
}

void Console::EndLine() {
  model_.column = 1;
  NextRow();
}

void Console::Bell() {
  ++bells_;
  if (live_) ++pending_bells_;
  NoteChange();
}

void Console::NextRow() {
  if (model_.row < kScreenRows) {
    ++model_.row;
  } else {
    Scroll();
  }
}

void Console::Scroll() {
  for (int r = 1; r < kScreenRows; ++r) model_.cells[r - 1] = model_.cells[r];
  model_.cells[kScreenRows - 1].fill(' ');
  NoteChange();
}

// The first change after an update reads the clock, so that a lone change
// shows at once when the last update is long past; in a run of changes only
// every 256th does.
void Console::NoteChange() {
  if (!live_) return;
  if (!changed_since_refresh_) {
    changed_since_refresh_ = true;
    CheckClock();
  } else if (++writes_since_clock_check_ >= kChangesPerClockCheck) {
    CheckClock();
  }
}

void Console::CheckClock() {
  writes_since_clock_check_ = 0;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_refresh_ >= kRefreshInterval) Refresh(now);
}

void Console::Update() {
  if (live_) Refresh(std::chrono::steady_clock::now());
}

bool Console::WantsChanges() {
  if (output_ == ConsoleOutput::kNone) return true;
  if (!live_) return false;
  const std::uint32_t asks = asks_since_clock_check_++;
  if (asks != 0 && asks < kChangesPerClockCheck) return false;
  asks_since_clock_check_ = 1;
  return std::chrono::steady_clock::now() - last_refresh_ >= kRefreshInterval;
}

// Sends the terminal what differs between the model and what it shows, the
// bells still owed, and the model's cursor.
void Console::Refresh(std::chrono::steady_clock::time_point now) {
  std::string out;
  if (terminal_unknown_ || cleared_since_refresh_) {
    // Attributes off once at the start, so that the clear paints plain cells.
    if (terminal_unknown_) out += "\x1b[0m";
    out += "\x1b[H\x1b[2J";
    shown_.cells = BlankScreenCells();
    terminal_row_ = 1;
    terminal_column_ = 1;
    terminal_unknown_ = false;
    cleared_since_refresh_ = false;
  }
  for (int r = 1; r <= kScreenRows; ++r) {
    const auto& want = model_.cells[r - 1];
    auto& have = shown_.cells[r - 1];
    if (want == have) continue;
    for (int c = 1; c <= kScreenColumns; ++c) {
      if (want[c - 1] == have[c - 1]) continue;
      const bool on_row = terminal_row_ == r && terminal_column_ <= c;
      if (on_row && c - terminal_column_ <= kMaxRewrittenGap) {
        for (int g = terminal_column_; g < c; ++g) AppendCell(out, want[g - 1]);
      } else {
        AppendCursorPlacement(out, r, c);
      }
      AppendCell(out, want[c - 1]);
      have[c - 1] = want[c - 1];
      // Behind column 80 this is 81, where the terminal's cursor waits to
      // wrap; no cell matches it, so the next cell gets a placement.
      terminal_row_ = r;
      terminal_column_ = c + 1;
    }
  }
  out.append(static_cast<std::size_t>(pending_bells_), kBellCharacter);
  pending_bells_ = 0;
  if (terminal_row_ != model_.row || terminal_column_ != model_.column) {
    if (model_.column == kBehindLastColumn) {
      // No placement reaches behind column 80: the terminal gets there, as
      // the model did, by writing column 80 again.
      AppendCursorPlacement(out, model_.row, kScreenColumns);
      AppendCell(out, model_.cells[model_.row - 1][kScreenColumns - 1]);
    } else {
      AppendCursorPlacement(out, model_.row, model_.column);
    }
    terminal_row_ = model_.row;
    terminal_column_ = model_.column;
  }
  // What the terminal did not take is unknown: the next update draws all.
  if (!WriteAll(fd_, out)) terminal_unknown_ = true;
  last_refresh_ = now;
  writes_since_clock_check_ = 0;
  asks_since_clock_check_ = 0;
  changed_since_refresh_ = false;
}

void Console::Finish() {
  if (finished_) return;
  finished_ = true;
  if (output_ == ConsoleOutput::kTerminal) {
    Update();
    live_ = false;
  } else if (output_ == ConsoleOutput::kPlain) {
    int last_row = 0;
    for (int r = 1; r <= kScreenRows; ++r) {
      if (!TrimmedRow(model_.cells[r - 1]).empty()) last_row = r;
    }
    std::string out;
    for (int r = 1; r <= last_row; ++r) {
      out += TrimmedRow(model_.cells[r - 1]);
      out += '\n';
    }
    WriteAll(fd_, out);
  }
}

void Console::WriteErrorLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  if (output_ == ConsoleOutput::kNone) {
    error_lines_ += text;
  } else {
    WriteAll(error_fd_, text);
  }
}

std::string Console::RowText(int row) const {
  if (row < 1 || row > kScreenRows) Raise(kIllegalFunctionCall);
  const auto& cells = model_.cells[row - 1];
  return std::string(cells.data(), cells.size());
}

}  // namespace wegplot
