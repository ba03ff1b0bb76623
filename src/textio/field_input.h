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

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/files.h"

namespace wegplot {

inline constexpr std::size_t kMaxLineLength = 32767;

// Each fills `out` (its capacity is reused).
void ReadLine(InputFile& file, std::string& out);
void ReadStringField(InputFile& file, std::string& out);
std::string ReadLine(InputFile& file);
std::string ReadStringField(InputFile& file);

// Where the first CR or NUL in `bytes` is, or its size: where the machine
// has 16-byte vectors, sixteen bytes at a time while sixteen remain, each
// block's hits as a 16-bit mask.  "ab\r\0" -> 2;  "a\0b\r" -> 1;  "ab" -> 2
inline std::size_t FindCarriageReturnOrNul(std::string_view bytes) {
  std::size_t at = 0;
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 16;
  for (; bytes.size() - at >= kBlock; at += kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(block, _mm_setzero_si128())));
    if (hits != 0) return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(hits)));
  }
#endif
  while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\0') ++at;
  return at;
}

// The next line as ReadLine would give it, as a view into the file's read
// buffer, when that holds the whole line with its CR (and LF) and at least
// one byte after them, and the line has no NUL and does not end in a LF.
// Otherwise false, nothing consumed: ReadLine reads it. The byte left
// buffered means Peek, AtEndOfFile and this call do not refill the buffer,
// so the view stays valid until some other read.
//   "ab\r\nc" -> "ab" (next at "c");   "ab\r\n" -> false;   "a\0b\rc" -> false
// Inline, so that the view stays in registers.
inline bool ReadLineInPlace(InputFile& file, std::string_view& out) {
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
  out = line;
  return true;
}

// A numeric field read as a double, or as a 16-bit integer (a whole number
// that fits is taken unchanged; any other value rounds half to even; outside
// -32768..32767 fails with 6).
void ReadNumberField(InputFile& file, double& out);
void ReadNumberField(InputFile& file, std::int16_t& out);
// The same, the field's characters collected in `scratch`, whose capacity a
// caller reading many fields keeps (no allocation per field).
void ReadNumberField(InputFile& file, double& out, std::string& scratch);
void ReadNumberField(InputFile& file, std::int16_t& out, std::string& scratch);

// True when no byte is left or the next one is a Ctrl-Z. Consumes nothing.
bool AtEndOfFile(InputFile& file);

}  // namespace wegplot
