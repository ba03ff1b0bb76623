// The benchmark's generator, bench/make_weg_dat.py: every line it writes is
// read as what it is meant to be, and its GPX holds the same points.
#include <gtest/gtest.h>

#include <string>

#include "app/run.h"
#include "support/command.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::RunCommand;
using testing::ScratchDir;

const std::string kGenerator = "/usr/bin/python3 " + std::string(WEGPLOT_SOURCE_DIR) +
                               "/bench/make_weg_dat.py ";

// Its first line is a comment, not a phantom track point: the counts on the
// screen are exactly what was generated, 3 comment lines among them.
// So are the track points of every kind the tests can make (the real
// recordings are not theirs to need).
TEST(MakeWegDat, EveryRecordIsCountedAsItsKind) {
  for (const char* kind : {"walk", "trip", "globe"}) {
    for (const int tracks : {1, 7, 500}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(tracks));
      ScratchDir dir;
      ASSERT_EQ(RunCommand(kGenerator + std::to_string(tracks) + " WEG.DAT --kind " + kind).status, 0);
      Console console;
      ASSERT_EQ(RunWegplot("", console), 0);
      auto count = [&](int row) { return std::stoi(console.RowText(row).substr(21, 10)); };
      EXPECT_EQ(count(7), 3);
      EXPECT_EQ(count(9), 20);
      EXPECT_EQ(count(11), tracks);
      EXPECT_EQ(count(13), 50);
      EXPECT_NE(console.RowText(17).find("completed!"), std::string::npos);
    }
  }
}

TEST(MakeWegDat, GpxHoldsTheSamePointsAsWegDat) {
  ScratchDir dir;
  ASSERT_EQ(RunCommand(kGenerator + "9 WEG.DAT 4 --gpx WEG.GPX").status, 0);
  const testing::CommandResult check = RunCommand(
      "/usr/bin/python3 " + std::string(WEGPLOT_SOURCE_DIR) + "/tests/bench/check_gpx.py WEG.DAT WEG.GPX 2>&1");
  REQUIRE_TOOL(check.status != 77, "python3-gdal");
  EXPECT_EQ(check.status, 0) << check.output;
}

}  // namespace
}  // namespace wegplot
