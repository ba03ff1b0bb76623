// Writing items on an output channel: a file or the screen. A string item is
// put out byte for byte; a number item in the free-format number form (its
// number text and one blank); items follow one another with nothing between.
//
//   WriteNumber(file, -1.5f)  -> "-1.5 "
//   EndLine(file)             -> "\r\n"
//   WriteNumber(con, 12345)   at column 75 -> moves to column 1 of the next
//                                row first, since " 12345 " needs 7 columns
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/output_file.h"

namespace wegplot {

// File channel. Lines end with CR LF and are never broken.
inline void WriteText(OutputFile& file, std::string_view text) { file.Write(text); }
void WriteNumber(OutputFile& file, std::int64_t value);
void WriteNumber(OutputFile& file, float value);
void WriteNumber(OutputFile& file, double value);
inline void EndLine(OutputFile& file) { file.Write("\r\n"); }

// Screen channel. Before an item is put out, when the cursor is not in
// column 1 and the item is longer than the 81 - column cells left on the
// row, the cursor first moves to column 1 of the next row.
void WriteText(Console& console, std::string_view text);
void WriteNumber(Console& console, std::int64_t value);
void WriteNumber(Console& console, float value);
void WriteNumber(Console& console, double value);
inline void EndLine(Console& console) { console.EndLine(); }

// Any other integer (a 16-bit count, an int) is written as the whole number
// it is: WriteNumber(file, std::int16_t{7}) -> " 7 ". Without these an
// int16_t argument would fit int64_t, float and double equally well.
template <std::integral Integer>
void WriteNumber(OutputFile& file, Integer value) {
  WriteNumber(file, static_cast<std::int64_t>(value));
}
template <std::integral Integer>
void WriteNumber(Console& console, Integer value) {
  WriteNumber(console, static_cast<std::int64_t>(value));
}

}  // namespace wegplot
