#include "app/help.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "support/command.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

TEST(HelpText, OnlyAnExactTailAsksForHelpOrVersion) {
  for (const char* tail : {"--help", "-h", "/?"}) {
    const auto text = HelpText(tail);
    ASSERT_TRUE(text.has_value()) << tail;
    for (const char* word : {"UNITS=", "SCALE=", "PLOTMODE=", "LINE=OFF", "WEG.DAT", "WEG.DXF",
                             "WEGPLOT.$$$", "WEGPLOT.ER$", "Exit status"}) {
      EXPECT_NE(text->find(word), std::string::npos) << word;
    }
  }
  EXPECT_EQ(HelpText("--version"), "WEGPLOT Ver. 1.1\n");
  for (const char* tail : {"", "--HELP", "-H", "--help LINE=OFF", " --help", "--version x"}) {
    EXPECT_FALSE(HelpText(tail).has_value()) << tail;
  }
}

TEST(HelpText, TheBinaryPrintsItAndTouchesNoFile) {
  testing::ScratchDir dir;
  testing::WriteFile("WEG.DAT", "T  N36 00.000 W115 18.000 x\r\n");
  for (const char* args : {"--help", "-h", "'/?'", "--version"}) {
    const testing::CommandResult run =
        testing::RunCommand(std::string(WEGPLOT_BINARY) + " " + args);
    const std::string& out = run.output;
    EXPECT_EQ(run.status, 0) << args;
    EXPECT_NE(out.find("WEG"), std::string::npos) << args;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << args;
  }
  EXPECT_FALSE(std::filesystem::exists("WEG.DXF"));
  EXPECT_FALSE(std::filesystem::exists("WEGPLOT.$$$"));
}

}  // namespace
}  // namespace wegplot
