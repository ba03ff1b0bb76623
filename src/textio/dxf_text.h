// A text of a GPX input (UTF-8) as a DXF value in the drawing's code page,
// ANSI_1252, which every R12 reader assumes: each character of
// windows-1252 as its one byte, any other as \U+XXXX (the form DXF readers
// turn back into the character), each control character as a blank (a
// value line holds no line end), and each byte that is not UTF-8 as '?'.
//
//   "Hütte"     -> "H\xFCtte"          "Zürich ☃" -> "Z\xFCrich \U+2603"
//   "5 €"       -> "5 \x80"            "a\tb\r\n" -> "a b  "
//   "\xFF"      -> "?"                 "😀"       -> "?" (beyond \U+FFFF)
#pragma once

#include <string>
#include <string_view>

namespace wegplot {

void AppendDxfText(std::string& out, std::string_view utf8);

}  // namespace wegplot
