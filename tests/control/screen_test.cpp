#include "control/progress_screen.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::TrimmedRow;

TEST(DrawStaticScreen, DefaultSettingsFillEveryFixedCell) {
  Console console;
  console.Clear();
  DrawStaticScreen(console, Settings{}, "Ver. 1.1");
  const std::string title = "Garmin Route/Waypoint/Tracklog --> DXF Conversion";
  EXPECT_EQ(TrimmedRow(console, 1), std::string(14, ' ') + title + std::string(6, ' ') + "Ver. 1.1");
  EXPECT_EQ(TrimmedRow(console, 2),
            std::string(13, ' ') + "+ + + + + + + + + + + + + + + + + + + + + + + + + +");
  EXPECT_EQ(TrimmedRow(console, 3), "");
  EXPECT_EQ(TrimmedRow(console, 5), "Processing:" + std::string(23, ' ') + "Parameters:");
  EXPECT_EQ(TrimmedRow(console, 7),
            "    Comment  Record:" + std::string(19, ' ') + "Conversion Units:   Statute Miles");
  EXPECT_EQ(TrimmedRow(console, 9),
            "    Waypoint Record:" + std::string(19, ' ') + "Map Scale Factor:   1: 1");
  EXPECT_EQ(TrimmedRow(console, 11),
            "    Tracklog Record:" + std::string(19, ' ') + "Plotting: POINT w/connecting lines.");
  EXPECT_EQ(TrimmedRow(console, 13),
            "    Route(s) Record:" + std::string(19, ' ') + "Distances per WGS-84 Ellipsoid Model");
  for (int row : {4, 6, 8, 10, 12, 14, 17, 20, 25}) EXPECT_EQ(TrimmedRow(console, row), "");
  // The scale number stands in the free-format form: sign position at 62.
  EXPECT_EQ(console.RowText(9).substr(61, 3), " 1 ");
  EXPECT_EQ(console.bells(), 0);
}

TEST(DrawStaticScreen, SettingsShowWhereTheyBelong) {
  Console console;
  console.Clear();
  Settings s;
  s.units_name = "Nautical Miles";
  s.scale_denominator = 25000;
  s.plot_mode = "CIRCLE";
  s.connect_lines = false;
  DrawStaticScreen(console, s, "Ver. 1.1");
  EXPECT_EQ(console.RowText(7).substr(39, 34), "Conversion Units:   Nautical Miles");
  EXPECT_EQ(TrimmedRow(console, 7).size(), 73u);
  EXPECT_EQ(console.RowText(9).substr(39), "Map Scale Factor:   1: 25000" + std::string(13, ' '));
  EXPECT_EQ(TrimmedRow(console, 11).substr(39), "Plotting: CIRCLE w/o connecting lines.");
  EXPECT_EQ(TrimmedRow(console, 11).size(), 77u);
}

}  // namespace
}  // namespace wegplot
