#include "textio/write_items.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::ReadFile;
using testing::ScratchDir;

// Items join with nothing between them; each number stands in its number
// text and one blank, in the form of its own type (a single is not widened).
TEST(WriteItemsToFile, ItemsFollowOneAnotherAndLinesEndInCrLf) {
  ScratchDir dir;
  {
    OutputFile out("out");
    WriteText(out, "Error Code:");
    WriteNumber(out, std::int64_t{62});
    EndLine(out);
    WriteNumber(out, std::int16_t{-32768});
    WriteNumber(out, 0);
    WriteNumber(out, -1.5f);
    WriteNumber(out, 0.1f);
    WriteNumber(out, 0.1);
    WriteNumber(out, 12345678.0f);
    WriteNumber(out, 1e16);
    WriteText(out, "");
    EndLine(out);
    out.Close();
  }
  EXPECT_EQ(ReadFile("out"),
            "Error Code: 62 \r\n"
            "-32768  0 -1.5  .1  .1  1.234568E+07  1D+16 \r\n");
}

TEST(WriteItemsToFile, LinesAreNeverBroken) {
  ScratchDir dir;
  std::string expected;
  {
    OutputFile out("out");
    for (int i = 0; i < 300; ++i) {
      WriteNumber(out, i);
      expected += " " + std::to_string(i) + " ";
    }
    EndLine(out);
    out.Close();
  }
  EXPECT_EQ(ReadFile("out"), expected + "\r\n");
}

// The item goes to column 1 of the next row first when it starts past
// column 1 and is longer than the 81 - column cells left on the row.
TEST(WriteItemsToScreen, AnItemThatDoesNotFitStartsOnTheNextRow) {
  struct Case {
    int column;
    bool number;  // " 12345 " (7 cells) or the text "abcdef" (6 cells)
    int start_row;
    int start_column;
  };
  const Case cases[] = {
      {75, true, 4, 1},  {74, true, 3, 74}, {1, true, 3, 1},
      {76, false, 4, 1}, {75, false, 3, 75}, {80, false, 4, 1},
  };
  for (const Case& c : cases) {
    Console console;
    console.PlaceCursor(3, c.column);
    if (c.number) {
      WriteNumber(console, 12345);
    } else {
      WriteText(console, "abcdef");
    }
    std::string expected = c.number ? " 12345 " : "abcdef";
    EXPECT_EQ(console.RowText(c.start_row).substr(c.start_column - 1, expected.size()), expected)
        << "column " << c.column;
    if (c.start_row == 4) {
      EXPECT_EQ(console.RowText(3), std::string(80, ' ')) << "column " << c.column;
    }
  }
}

TEST(WriteItemsToScreen, AnItemLongerThanARowIsMovedOnlyWhenPastColumnOne) {
  const std::string long_text(100, 'x');
  {
    Console console;
    console.PlaceCursor(2, 1);
    WriteText(console, long_text);
    EXPECT_EQ(console.RowText(2), std::string(80, 'x'));
    EXPECT_EQ(console.RowText(3).substr(0, 21), std::string(20, 'x') + " ");
  }
  {
    Console console;
    console.PlaceCursor(2, 2);
    WriteText(console, long_text);
    EXPECT_EQ(console.RowText(2), std::string(80, ' '));
    EXPECT_EQ(console.RowText(3), std::string(80, 'x'));
    EXPECT_EQ(console.row(), 4);
    EXPECT_EQ(console.column(), 21);
  }
}

// "abcdef" at column 75 fills row 3 to column 80: no cell is left, so the
// next item, or a line end, goes to row 4, and only once.
TEST(WriteItemsToScreen, AfterARowFilledToColumn80TheNextItemStartsTheNextRow) {
  struct Case {
    const char* name;
    void (*next)(Console&);
    std::string row4;
    int row;
    int column;
  } cases[] = {
      {"text", [](Console& c) { WriteText(c, "x"); }, "x", 4, 2},
      {"number", [](Console& c) { WriteNumber(c, 7); }, " 7 ", 4, 4},
      {"line end, then text", [](Console& c) { EndLine(c); WriteText(c, "x"); }, "x", 4, 2},
      {"empty text", [](Console& c) { WriteText(c, ""); }, "", 3, kBehindLastColumn},
  };
  for (const Case& c : cases) {
    Console console;
    console.PlaceCursor(3, 75);
    WriteText(console, "abcdef");
    c.next(console);
    EXPECT_EQ(console.RowText(3).substr(74), "abcdef") << c.name;
    EXPECT_EQ(console.RowText(4), c.row4 + std::string(80 - c.row4.size(), ' ')) << c.name;
    EXPECT_EQ(console.RowText(5), std::string(80, ' ')) << c.name;
    EXPECT_EQ(console.row(), c.row) << c.name;
    EXPECT_EQ(console.column(), c.column) << c.name;
  }
}

TEST(WriteItemsToScreen, NumbersUseTheirTypesFormAndEndLineGoesToColumnOne) {
  Console console;
  console.PlaceCursor(5, 5);
  WriteText(console, "ERROR:  ");
  WriteText(console, "Error Code:");
  WriteNumber(console, std::int16_t{62});
  EndLine(console);
  WriteNumber(console, 0.5f);
  WriteNumber(console, -2.5e-300);
  EXPECT_EQ(console.RowText(5).substr(0, 27), "    ERROR:  Error Code: 62 ");
  EXPECT_EQ(console.RowText(6).substr(0, 15), " .5 -2.5D-300  ");
  EXPECT_EQ(console.row(), 6);
  EXPECT_EQ(console.column(), 15);
}

}  // namespace
}  // namespace wegplot
