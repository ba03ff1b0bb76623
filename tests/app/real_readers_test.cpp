// The drawing of the shipped sample opened by two real DXF readers (ezdxf
// and GDAL/OGR, driven by check_readers.py under Debian's python).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "app/run.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

TEST(RealReaders, LoadTheSampleDrawingWithItsEntitiesAndCoordinates) {
  const std::string sample = std::string(WEGPLOT_SOURCE_DIR) + "/examples/WEG.DAT";
  testing::ScratchDir dir;
  testing::WriteFile("WEG.DAT", testing::ReadFile(sample));
  Console console;
  ASSERT_EQ(RunWegplot("", console), 0);
  ASSERT_TRUE(std::filesystem::exists("WEG.DXF"));
  const std::string command = "/usr/bin/python3 " + std::string(WEGPLOT_SOURCE_DIR) +
                              "/tests/app/check_readers.py WEG.DXF WEG.DAT";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // The script ends with 77 when it cannot import a reader.
  REQUIRE_TOOL(WEXITSTATUS(status) != 77, "ezdxf or GDAL/OGR for /usr/bin/python3");
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace wegplot
