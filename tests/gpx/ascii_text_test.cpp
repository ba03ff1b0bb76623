/*
 * Checks three steps that GPX text goes through: transliteration to printable ASCII, the cut to a
 * short waypoint name, and the swap of characters a route block cannot hold. The converter and its
 * output strings are reused from case to case, so text left from an earlier call would show up as
 * a failure.
 */
#include "gpx/ascii_text.h"

#include <gtest/gtest.h>

#include <string>

namespace wegplot::gpx {
namespace {

TEST(AsciiTransliterator, GivesPrintableAsciiOnly) {
  struct Case {
    const char* what;
    std::string in;
    const char* out;
  };
  // Some literals are split because a hex escape takes all hex digits that follow it: "\x1ae"
  // would be read as one character.
  const Case cases[] = {
      {"plain ASCII as it is", "RIVER, 12 \"x\"", "RIVER, 12 \"x\""},
      // The program runs in the C locale, whose own tables would give
      // "Z?rich": the C.UTF-8 tables are used whatever the locale.
      {"letters with marks", "Zürich Café Łódź", "Zurich Cafe Lodz"},
      {"one letter to two", "Straße", "Strasse"},
      {"signs with a transliteration", "€ 5 – “x”", "EUR 5 - \"x\""},
      {"no transliteration", "日本 ☃", "?? ?"},
      {"controls dropped", "a\rb\nc\td\x1a" "e\x7f" "f", "abcdef"},
      {"controls around non-ASCII dropped too", "\tü\r\n", "u"},
      {"bytes that are not UTF-8", "a\xff" "b\xe2\x82" "c", "a?b?c"},
      {"a sequence cut at the end", "ab\xc3", "ab?"},
      {"empty", "", ""},
  };
  AsciiTransliterator ascii;
  std::string out = "left over";
  for (const Case& c : cases) {
    ascii.Convert(c.in, out);
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST(AsciiTransliterator, AsAsciiCopiesOnlyWhatItMustChange) {
  AsciiTransliterator ascii;
  std::string buffer = "untouched";
  const std::string printable = " !0123456789 abcdefghij ~";  // 32 and 126 at the ends
  // The same data pointer means the result views the input itself, without a copy.
  EXPECT_EQ(ascii.AsAscii(printable, buffer).data(), printable.data());
  EXPECT_EQ(buffer, "untouched");
  // One byte that cannot stay, at each place of the eight-byte words read.
  const struct {
    char bad;
    const char* becomes;
  } bytes[] = {{'\0', ""}, {'\x1f', ""}, {'\x7f', ""}, {'\xff', "?"}};
  // Twenty bytes make two whole words and a tail of four, so both ways of reading are met.
  for (std::size_t at = 0; at < 20; ++at) {
    for (const auto& b : bytes) {
      std::string text(20, 'a');
      text[at] = b.bad;
      const std::string expected = std::string(at, 'a') + b.becomes + std::string(19 - at, 'a');
      EXPECT_EQ(ascii.AsAscii(text, buffer), expected) << "byte " << int(b.bad) << " at " << at;
    }
  }
}

TEST(AsciiText, NamesAreCutAfterTransliterationAndTrimmed) {
  struct Case {
    const char* ascii;
    const char* name;
  };
  // Leading spaces go before the cut to six; trailing ones go after it, so "AB CD EF" becomes "AB
  // CD " and then "AB CD".
  const Case cases[] = {
      {"RIVER", "RIVER"},        {"Strasse", "Strass"},   {"  Lake Tahoe ", "Lake T"},
      {"Big  X", "Big  X"},      {"AB CD EF", "AB CD"},   {"      ", ""},
      {"", ""},                  {"A,B\"C", "A,B\"C"},
  };
  std::string out;
  for (const Case& c : cases) {
    WaypointName(c.ascii, out);
    EXPECT_EQ(out, c.name) << c.ascii;
  }
  AsciiTransliterator ascii;
  std::string converted;
  // Six letters become seven, "Strasse", and the cut then drops the last.
  ascii.Convert("Straße", converted);
  WaypointName(converted, out);
  EXPECT_EQ(out, "Strass");
}

TEST(AsciiText, RouteBlockTextsLoseCommasAndDoubleQuotes) {
  std::string text = "x, E  nd \"quoted\", 'kept'";
  MakeRouteBlockSafe(text);
  EXPECT_EQ(text, "x; E  nd 'quoted'; 'kept'");
}

}  // namespace
}  // namespace wegplot::gpx
