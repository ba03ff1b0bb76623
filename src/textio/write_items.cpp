#include "textio/write_items.h"

#include <cstddef>
#include <string_view>

#include "textio/number_text.h"

namespace wegplot {

namespace {

// One more than the screen's width: the cells left on a row are this minus
// the cursor's column.
constexpr int kRowEnd = kScreenColumns + 1;

// Room for the longest number text and its trailing blank.
struct NumberItem {
  char text[kMaxNumberTextLength + 1];
  std::size_t size;
  std::string_view view() const { return {text, size}; }
};

// The free-format number form: the number text and one blank.
// 5 -> " 5 ", -1.5f -> "-1.5 ".
template <typename T>
NumberItem FreeFormat(T value) {
  NumberItem item;
  item.size = FormatNumberText(item.text, value);
  item.text[item.size++] = ' ';
  return item;
}

// An item that starts past column 1 and does not fit into the rest of the
// row goes to column 1 of the next row first.
void PutScreenItem(Console& console, std::string_view item) {
  int column = console.column();
  if (column != 1 && item.size() > static_cast<std::size_t>(kRowEnd - column)) console.EndLine();
  console.WriteText(item);
}

}  // namespace

void WriteNumber(OutputFile& file, std::int64_t value) { file.Write(FreeFormat(value).view()); }
void WriteNumber(OutputFile& file, float value) { file.Write(FreeFormat(value).view()); }
void WriteNumber(OutputFile& file, double value) { file.Write(FreeFormat(value).view()); }

void WriteText(Console& console, std::string_view text) { PutScreenItem(console, text); }
void WriteNumber(Console& console, std::int64_t value) {
  PutScreenItem(console, FreeFormat(value).view());
}
void WriteNumber(Console& console, float value) { PutScreenItem(console, FreeFormat(value).view()); }
void WriteNumber(Console& console, double value) {
  PutScreenItem(console, FreeFormat(value).view());
}

}  // namespace wegplot
