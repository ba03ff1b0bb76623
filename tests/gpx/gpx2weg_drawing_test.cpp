// The two programs one after the other, as a user runs them: gpx2weg on a
// GPX file, then wegplot, and the drawing opened by two real DXF readers
// (ezdxf and GDAL/OGR, driven by check_gpx_drawing.py under Debian's python)
// and checked against the GPX itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace wegplot {
namespace {

TEST(Gpx2WegThenWegplot, DrawsEveryPointOfTheGpxWhereItBelongs) {
  testing::ScratchDir dir;
  testing::WriteFile("ride.gpx", testing::ReadFile(std::string(WEGPLOT_SOURCE_DIR) +
                                                   "/tests/gpx/round_trip.gpx"));
  const std::string convert = std::string(GPX2WEG_BINARY) + " ride.gpx 2>/dev/null && " +
                              WEGPLOT_BINARY + " units=km >/dev/null";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  ASSERT_TRUE(std::filesystem::exists("WEG.DXF"));
  const std::string check = "/usr/bin/python3 " + std::string(WEGPLOT_SOURCE_DIR) +
                            "/tests/gpx/check_gpx_drawing.py WEG.DXF ride.gpx";
  const int status = std::system(check.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "ezdxf or GDAL is not installed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace wegplot
