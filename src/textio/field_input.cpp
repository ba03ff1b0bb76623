#include "textio/field_input.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/failure.h"
#include "textio/read_number.h"

namespace wegplot {

namespace {

// The characters the line and field rules act on.
constexpr char kNul = '\0';
constexpr char kTab = '\t';
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr char kComma = ',';

// The range of a 16-bit numeric field.
constexpr double kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr double kInt16Max = std::numeric_limits<std::int16_t>::max();

// Appends span, failing with 5 when the text would outgrow a string.
void AppendChecked(std::string& out, std::string_view span) {
  if (span.size() > kMaxLineLength - out.size()) Raise(kIllegalFunctionCall);
  out.append(span);
}

void PushChecked(std::string& out, char c) {
  if (out.size() >= kMaxLineLength) Raise(kIllegalFunctionCall);
  out.push_back(c);
}

// Appends span without its NULs: "a\0b" -> "ab".
void AppendWithoutNuls(std::string& out, std::string_view span) {
  while (const void* nul = std::memchr(span.data(), kNul, span.size())) {
    std::size_t taken = static_cast<std::size_t>(static_cast<const char*>(nul) - span.data());
    AppendChecked(out, span.substr(0, taken));
    span.remove_prefix(taken + 1);
  }
  AppendChecked(out, span);
}

// Appends the bytes up to the next kStop, NULs dropped, across refills of
// the read buffer, and consumes them and the stop: true. False when the
// data ends first, all of it appended and consumed. One copy per stop, each
// with one caller, so that it folds into that caller.
//   "ab\0c\"d" with kStop '"' -> out += "abc", true, next at "d"
template <char kStop>
bool AppendUntil(BufferedInput& file, std::string& out) {
  for (std::string_view span = file.Available(); !span.empty(); span = file.Available()) {
    const void* found = std::memchr(span.data(), kStop, span.size());
    const std::size_t taken =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - span.data()) : span.size();
    AppendWithoutNuls(out, span.substr(0, taken));
    if (found != nullptr) {
      file.Consume(taken + 1);
      return true;
    }
    file.Consume(taken);
  }
  return false;
}

// After a CR that ended a line or a field, a LF goes with it; any other
// byte stays for the next read.
void TakeLineFeedAfterCr(BufferedInput& file) {
  if (file.Peek() == kLineFeed) file.Skip();
}

// Passes over blanks (code 32 only); returns the next byte, not consumed.
int SkipBlanks(BufferedInput& file) {
  int c;
  while ((c = file.Peek()) == kBlank) file.Skip();
  return c;
}

// Every field begins after the blanks before it; nothing but blanks left
// is a read past the end.
void StartField(BufferedInput& file) {
  if (SkipBlanks(file) == kEndOfData) Raise(kInputPastEndOfFile);
}

// After a field that ended at its closing quote or at a blank: blanks are
// passed over, then a comma or a CR (with its LF) is taken; anything else
// begins the next field.  `" ,x` -> next read at "x"; `  y` -> at "y".
void FinishField(BufferedInput& file) {
  int c = SkipBlanks(file);
  if (c == kComma) {
    file.Skip();
  } else if (c == kCarriageReturn) {
    file.Skip();
    TakeLineFeedAfterCr(file);
  }
}

// A quoted string field, its opening quote consumed: every byte up to the
// next quote, line ends and commas included, NULs dropped.
void ReadQuotedField(BufferedInput& file, std::string& out) {
  if (AppendUntil<kQuote>(file, out)) FinishField(file);
}

// The two kinds of unquoted field: a text, and a number's characters.
enum class FieldKind { kText, kNumber };

// The byte ends the collecting of a field of that kind, or needs a closer
// look (a LF, a NUL).
template <FieldKind kind>
bool IsFieldStop(char c) {
  if (c == kComma) return true;
  if (static_cast<unsigned char>(c) > kBlank) return false;
  return c == kCarriageReturn || c == kLineFeed || c == kNul ||
         (kind == FieldKind::kNumber && c == kBlank);
}

// An unquoted field's bytes: up to a comma, a CR or the end; a numeric
// field also ends at a blank (and the blanks and separator after it go with
// it). NULs and a CR right after a LF are dropped and end nothing; a LF is
// dropped from a text but kept in a number, which the number reading passes
// over.  text "ab\ncd,x" -> "abcd";  number "12 34" -> "12" (next at "34").
template <FieldKind kind>
void CollectField(BufferedInput& file, std::string& out) {
  bool after_line_feed = false;
  for (std::string_view span = file.Available(); !span.empty(); span = file.Available()) {
    std::size_t taken = 0;
    while (taken < span.size() && !IsFieldStop<kind>(span[taken])) ++taken;
    if (taken > 0) {
      AppendChecked(out, span.substr(0, taken));
      after_line_feed = false;
    }
    if (taken == span.size()) {
      file.Consume(taken);
      continue;
    }
    const char stop = span[taken];
    if (kind == FieldKind::kNumber && stop == kBlank) {
      file.Consume(taken);
      FinishField(file);
      return;
    }
    file.Consume(taken + 1);
    if (stop == kComma) return;
    if (stop == kLineFeed) {
      if (kind == FieldKind::kNumber) PushChecked(out, kLineFeed);
      after_line_feed = true;
    } else if (stop == kCarriageReturn) {
      if (!after_line_feed) {
        TakeLineFeedAfterCr(file);
        return;
      }
      after_line_feed = false;
    }
  }
}

// The value of an unquoted field: without leading blanks and TABs and
// without trailing blanks; when it then begins with a quote, the text
// between that quote and the next one (or the end).
//   "\t x  " -> "x";   "\t\"a b\" c" -> "a b";   "\t\"a b " -> "a b"
void TrimUnquotedField(std::string& out) {
  std::size_t first = 0;
  while (first < out.size() && (out[first] == kBlank || out[first] == kTab)) ++first;
  if (first == out.size()) {
    out.clear();
    return;
  }
  std::size_t end = out.size();
  while (out[end - 1] == kBlank) --end;
  std::string_view value(out.data() + first, end - first);
  if (value.front() == kQuote) {
    value.remove_prefix(1);
    value = value.substr(0, value.find(kQuote));
  }
  if (value.data() != out.data() || value.size() != out.size()) {
    std::memmove(out.data(), value.data(), value.size());
    out.resize(value.size());
  }
}

// Rounds to the nearest whole number, a tie going to the even one:
// 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
double RoundHalfToEven(double value) {
  double floor = std::floor(value);
  double fraction = value - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  return std::fmod(floor, 2) == 0 ? floor : floor + 1;
}

}  // namespace

void ReadLine(BufferedInput& file, std::string& out) {
  out.clear();
  if (file.Available().empty()) Raise(kInputPastEndOfFile);
  while (AppendUntil<kCarriageReturn>(file, out)) {
    // A CR right after a LF (NULs between do not count) belongs to the line.
    if (!out.empty() && out.back() == kLineFeed) {
      PushChecked(out, kCarriageReturn);
      continue;
    }
    TakeLineFeedAfterCr(file);
    return;
  }
}

std::string ReadLine(BufferedInput& file) {
  std::string out;
  ReadLine(file, out);
  return out;
}

void ReadStringField(BufferedInput& file, std::string& out) {
  out.clear();
  StartField(file);
  if (file.Peek() == kQuote) {
    file.Skip();
    ReadQuotedField(file, out);
    return;
  }
  CollectField<FieldKind::kText>(file, out);
  TrimUnquotedField(out);
}

std::string ReadStringField(BufferedInput& file) {
  std::string out;
  ReadStringField(file, out);
  return out;
}

void ReadNumberField(BufferedInput& file, double& out) {
  std::string text;
  ReadNumberField(file, out, text);
}

void ReadNumberField(BufferedInput& file, std::int16_t& out) {
  std::string text;
  ReadNumberField(file, out, text);
}

void ReadNumberField(BufferedInput& file, double& out, std::string& text) {
  text.clear();
  StartField(file);
  CollectField<FieldKind::kNumber>(file, text);
  out = ReadNumber(text);
}

void ReadNumberField(BufferedInput& file, std::int16_t& out, std::string& text) {
  text.clear();
  StartField(file);
  CollectField<FieldKind::kNumber>(file, text);
  NumberReading reading = ReadNumberDetailed(text);
  double value = reading.value;
  if (!(reading.whole && value >= kInt16Min && value <= kInt16Max)) value = RoundHalfToEven(value);
  if (!(value >= kInt16Min && value <= kInt16Max)) Raise(kOverflow);
  out = static_cast<std::int16_t>(value);
}

bool AtEndOfFile(BufferedInput& file) { return file.Peek() == kEndOfData; }

}  // namespace wegplot
