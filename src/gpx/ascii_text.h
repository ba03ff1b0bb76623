// Texts for WEG.DAT lines: UTF-8 made printable ASCII, names cut to their
// six columns, and texts made safe inside a route block.
//
//   AsciiTransliterator ascii;
//   ascii.Convert("Straße\r\n", out)   -> out "Strasse"   (CR, LF dropped)
//   ascii.Convert("Zürich ☃", out)     -> out "Zurich ?"
//   WaypointName("  Straße cafe", out) -> out "Strass"    (after Convert)
//   MakeRouteBlockSafe("a, \"b\"")     -> "a; 'b'"
#pragma once

#include <iconv.h>
#include <locale.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace wegplot::gpx {

// Columns 4 to 9 of a waypoint line.
inline constexpr std::size_t kWaypointNameLength = 6;

// Turns UTF-8 into bytes 32..126. Characters outside ASCII are
// transliterated by iconv under the C.UTF-8 tables, whatever the user's
// locale, so that one input always gives one output; what has no
// transliteration becomes '?'. Control characters (0..31, 127) are dropped:
// a CR, LF or Ctrl-Z would end a line or the data.
class AsciiTransliterator {
 public:
  AsciiTransliterator();
  ~AsciiTransliterator();
  AsciiTransliterator(const AsciiTransliterator&) = delete;
  AsciiTransliterator& operator=(const AsciiTransliterator&) = delete;

  // Replaces `out` with the text of `utf8` (its capacity is reused). Bytes
  // that are not UTF-8 become '?' each.
  void Convert(std::string_view utf8, std::string& out);

  // The same text without a copy where it can: `utf8` itself when it is
  // printable ASCII already, as nearly every text of a GPS log is, else
  // `buffer` after Convert. Valid while both are.
  //   AsAscii("410.5", b) -> "410.5" (b untouched)   AsAscii("Zürich", b) -> b == "Zurich"
  std::string_view AsAscii(std::string_view utf8, std::string& buffer) {
    return utf8.empty() ? utf8 : NonEmptyAsAscii(utf8, buffer);
  }

 private:
  std::string_view NonEmptyAsAscii(std::string_view utf8, std::string& buffer);
  void ConvertWithIconv(std::string_view utf8, std::string& out);

  iconv_t converter_;
  locale_t tables_;  // (locale_t)0 when C.UTF-8 is missing: the user's locale
};

// Removes blanks (code 32) at both ends.
void TrimBlanks(std::string& text);

// The waypoint name of an ASCII text: trimmed, then its first six
// characters, with the blanks that then end it removed.
//   "RIVER" -> "RIVER"   "  Lake Tahoe " -> "Lake T"   "Big  X" -> "Big  X"
//   "AB CD EF" -> "AB CD"   "" -> ""
void WaypointName(std::string_view ascii, std::string& out);

// Inside a route block, fields end at commas and a double quote starts a
// quoted field: each comma becomes ';' and each double quote an apostrophe.
void MakeRouteBlockSafe(std::string& text);

}  // namespace wegplot::gpx
