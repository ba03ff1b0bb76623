#include "drawing/dxf_output.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace wegplot {
namespace {

// Each piece is the text it stands for, the longest ones included, and
// nothing of its array beyond Size() is part of it.
TEST(DxfLinesTest, PiecesHoldTheirLines) {
  struct Case {
    std::string piece;
    std::string expected;
  };
  const Case cases[] = {
      {std::string(FreeLine(0.5f).View()), " .5 \r\n"},
      {std::string(FreeLine(-FLT_MIN).View()), "-1.175494E-38 \r\n"},
      {std::string(FreeLine(-FLT_MAX).View()), "-3.402823E+38 \r\n"},
      {std::string(FreeLine().View()), ""},
      {std::string(NumberLine(0.5f).View()), " .5\r\n"},
      {std::string(NumberLine(-1234567.0f).View()), "-1234567\r\n"},
      {std::string(EntityHead("LINE", "TRACK").View()), "0\r\nLINE\r\n8\r\nTRACK\r\n10\r\n"},
      {std::string(EntityHead("CIRCLE", "ROUTE--32768").View()),
       "0\r\nCIRCLE\r\n8\r\nROUTE--32768\r\n10\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.piece, c.expected);
}

}  // namespace
}  // namespace wegplot
