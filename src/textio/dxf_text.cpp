/*
 * Decodes UTF-8 one character at a time and appends each result to the caller's string, which is
 * never cleared here. The decoder reports a bad byte as -1 and steps over that byte alone, so the
 * loop always advances and picks up again at the very next byte. Control characters are sorted out
 * before the code page lookup, which therefore sees only characters from 0xA0 up.
 */
#include "textio/dxf_text.h"

#include <array>
#include <cstdint>

namespace wegplot {

namespace {

// The characters of windows-1252's bytes 0x80..0x9F; 0 where a byte has none.
constexpr std::array<std::uint16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
constexpr std::uint32_t kFirstHighControl = 0x80;
constexpr std::uint32_t kLastCodePageCharacter = 0xFF;
constexpr std::uint32_t kMaxEscaped = 0xFFFF;
constexpr char kUnknown = '?';
constexpr char kBlank = ' ';

// The next character of `text` from `at`, moving `at` past it; -1 for a
// byte that does not begin a well-formed UTF-8 sequence (`at` past that byte).
long NextCharacter(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at++);
  if (lead < 0x80) return lead;
  int more = 0;
  // `least` is the smallest value that needs this many bytes; anything below it is an overlong
  // form.
  std::uint32_t value = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, value = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  if (text.size() - at < static_cast<std::size_t>(more)) return -1;
  // `at` stays put until the whole sequence has passed, so a byte that breaks one is read again as
  // a start: "\xC3A" gives "?A". For E2 82 AC, `value` goes 0x2, 0x82, 0x20AC.
  for (int i = 0; i < more; ++i) {
    const unsigned next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return -1;
    value = value << 6 | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
  at += static_cast<std::size_t>(more);
  return static_cast<long>(value);
}

// The windows-1252 byte of a character above ASCII, or 0.
unsigned char CodePageByte(std::uint32_t character) {
  // From 0xA0 to 0xFF the byte equals the code point.
  if (character >= 0xA0 && character <= kLastCodePageCharacter) {
    return static_cast<unsigned char>(character);
  }
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == character) {
      return static_cast<unsigned char>(kFirstHighControl + i);
    }
  }
  // 0 can mean "none" because every real result is at least 0x80.
  return 0;
}

}  // namespace

void AppendDxfText(std::string& out, std::string_view utf8) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t at = 0; at < utf8.size();) {
    const long next = NextCharacter(utf8, at);
    if (next < 0) {
      out += kUnknown;
      continue;
    }
    const auto character = static_cast<std::uint32_t>(next);
    if (character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0)) {
      out += kBlank;
    } else if (character < 0x80) {
      out += static_cast<char>(character);
    } else if (const unsigned char byte = CodePageByte(character)) {
      out += static_cast<char>(byte);
    } else if (character <= kMaxEscaped) {
      out += "\\U+";
      // Four digits, highest first, leading zeros kept: 0x0107 gives "0107".
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(character >> shift) & 0xF];
    } else {
      out += kUnknown;
    }
  }
}

}  // namespace wegplot
