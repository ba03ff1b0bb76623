// Reading text files by whole lines and by comma-separated fields.
//
//   "  abc , def\r\n"  ReadLine         -> "  abc , def"   (next: next line)
//   "  abc , def\r\n"  ReadStringField  -> "abc"           (next: " def")
//   "\"a,b\" , x\r\n"  ReadStringField  -> "a,b"           (next: " x")
//   "12 34\r\n"        ReadNumberField  -> 12, then 34
//   "12abc,5\r\n"      ReadNumberField  -> 12              (next: "5")
//
// A line ends at a CR (a following LF goes with it); a LF alone does not end
// a line. NULs are dropped. A read at the end of the data fails with 62; a
// line or field longer than 32767 characters fails with 5.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/buffered_input.h"
#include "platform/byte_scan.h"

namespace wegplot {

inline constexpr std::size_t kMaxLineLength = 32767;

// Each fills `out` (its capacity is reused).
void ReadLine(BufferedInput& file, std::string& out);
void ReadStringField(BufferedInput& file, std::string& out);
std::string ReadLine(BufferedInput& file);
std::string ReadStringField(BufferedInput& file);

// The next line as ReadLine would give it, as a view into the file's read
// buffer, when that holds the whole line with its CR (and LF) and at least
// one byte after them, and the line has no NUL and does not end in a LF.
// Otherwise false, nothing consumed: ReadLine reads it. The byte left
// buffered means Peek, AtEndOfFile and this call do not refill the buffer,
// so the view stays valid until some other read.
//   "ab\r\nc" -> "ab" (next at "c");   "ab\r\n" -> false;   "a\0b\rc" -> false
inline bool ReadLineInPlace(BufferedInput& file, std::string_view& out) {
  const std::string_view span = file.Available();
  // A NUL before the CR is a NUL in the line.
  const std::size_t cr = FindCarriageReturnOrNul(span);
  if (cr == span.size() || span[cr] != '\r') return false;
  const std::string_view line = span.substr(0, cr);
  std::size_t end = line.size() + 1;
  if (end < span.size() && span[end] == '\n') ++end;
  if (end >= span.size() || line.size() > kMaxLineLength) return false;
  if (!line.empty() && line.back() == '\n') return false;
  file.Consume(end);
  // The view stays valid only while the read buffer is not refilled: the
  // byte left behind the line keeps the next Peek or AtEndOfFile from it.
  assert(!file.Available().empty() && FindCarriageReturnOrNul(line) == line.size());
  out = line;
  return true;
}

// A numeric field read as a double, or as a 16-bit integer (a whole number
// that fits is taken unchanged; any other value rounds half to even; outside
// -32768..32767 fails with 6).
void ReadNumberField(BufferedInput& file, double& out);
void ReadNumberField(BufferedInput& file, std::int16_t& out);
// The same, the field's characters collected in `scratch`, whose capacity a
// caller reading many fields keeps (no allocation per field).
void ReadNumberField(BufferedInput& file, double& out, std::string& scratch);
void ReadNumberField(BufferedInput& file, std::int16_t& out, std::string& scratch);

// True when no byte is left or the next one is a Ctrl-Z. Consumes nothing.
bool AtEndOfFile(BufferedInput& file);

}  // namespace wegplot
