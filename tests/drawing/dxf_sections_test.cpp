#include "drawing/dxf_sections.h"

#include <gtest/gtest.h>

#include <optional>

namespace wegplot {
namespace {

// A4 in the drawing's unit, lying for wide extents; none for a unit that a
// reader might take as millimetres.
TEST(DxfSections, PaperIsA4InMetresAndFeet) {
  const DrawingBox<double> wide{0, 8000, 0, 5000}, tall{10, 11, 20, 22}, square{0, 1, 0, 1};
  struct Case {
    int insunits;
    DrawingBox<double> box;
    double width, height;  // 0: no paper
  } cases[] = {
      {6, wide, 0.297, 0.21},
      {6, tall, 0.21, 0.297},
      {6, square, 0.21, 0.297},
      {2, tall, 210 / 304.8, 297 / 304.8},
      {21, wide, 0, 0},
      {0, tall, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<Paper> paper = PaperFor(c.insunits, c.box);
    ASSERT_EQ(paper.has_value(), c.width > 0) << c.insunits;
    if (!paper) continue;
    EXPECT_DOUBLE_EQ(paper->width, c.width) << c.insunits;
    EXPECT_DOUBLE_EQ(paper->height, c.height) << c.insunits;
  }
}

}  // namespace
}  // namespace wegplot
