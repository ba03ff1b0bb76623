/*
 * Runs a table of UTF-8 strings through AppendDxfText and compares the resulting bytes exactly.
 */
#include "textio/dxf_text.h"

#include <gtest/gtest.h>

#include <string>

namespace wegplot {
namespace {

TEST(AppendDxfText, CodePageBytesEscapesBlanksAndUnknowns) {
  const struct {
    // A literal is split where a hex digit follows an escape: unsplit, "\x9F" "e" would be read as
    // the single escape \x9Fe.
    std::string utf8;
    // Malformed input gives one ? per byte, so ED A0 80 gives three; the well-formed F0 9F 98 80
    // gives one for the whole character.
    std::string dxf;
  } cases[] = {
      {"RIVER 12", "RIVER 12"},
      {"H\xC3\xBCtte", "H\xFCtte"},
      {"Stra\xC3\x9F" "e", "Stra\xDF" "e"},
      {"5 \xE2\x82\xAC", "5 \x80"},                      // the euro sign, 0x80 of the code page
      {"\xC5\x93", "\x9C"},                              // oe
      {"Z\xC3\xBCrich \xE2\x98\x83", "Z\xFCrich \\U+2603"},
      {"\xD0\x9C\xD0\xB8\xD1\x80", "\\U+041C\\U+0438\\U+0440"},
      {"a\tb\r\n\x7F", "a b   "},
      {"\xC2\x85", " "},                                 // a C1 control
      {"\xFF", "?"},
      {"\xC3", "?"},                                     // cut short
      {"\xC3(", "?("},
      {"\xC0\xAF", "??"},                                // overlong
      {"\xED\xA0\x80", "???"},                           // a surrogate
      {"\xF0\x9F\x98\x80!", "?!"},                       // beyond \U+FFFF
      {"", ""},
  };
  for (const auto& c : cases) {
    // Text already present proves the call appends: clearing it would fail even the empty row.
    std::string out = "x";
    AppendDxfText(out, c.utf8);
    EXPECT_EQ(out, "x" + c.dxf) << c.utf8;
  }
}

}  // namespace
}  // namespace wegplot
