// What `cmake --install` puts under a prefix: the program and its manual.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/command.h"
#include "support/project_version.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

namespace fs = std::filesystem;

// Installs the finished build into a scratch prefix, then checks the result as a user would find
// it: the files are in place, each manual's raw source holds the required strings, and the
// installed copies run. ASSERT guards the steps that later ones read from; EXPECT lets one run
// list several missing strings.
TEST(Install, PutsTheProgramAndItsManualUnderThePrefix) {
  testing::ScratchDir dir;
  const std::string command = "cmake --install " + std::string(WEGPLOT_BUILD_DIR) +
                              " --prefix " + dir.path().string() + " >/dev/null";
  // Only standard output is discarded, so an install error still shows in the test log.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "bin/wegplot"));
  const fs::path manual = dir.path() / "share/man/man1/wegplot.1";
  ASSERT_TRUE(fs::exists(manual));
  const std::string text = testing::ReadFile(manual);
  for (const char* section : {".SH SYNOPSIS", ".SH OPTIONS", ".SH INPUT FORMAT", ".SH FILES",
                              ".SH MESSAGES", ".SH EXIT STATUS"}) {
    EXPECT_NE(text.find(section), std::string::npos) << section;
  }
  // Every message a user can see, and every error code, is explained.
  for (const char* message : {"No valid data present - processing halted.",
                              "Input data file WEG.DAT not found.", "Insufficient disk space.",
                              "Path and/or File access error.", "Scale Range Error:",
                              "Error file written."}) {
    EXPECT_NE(text.find(message), std::string::npos) << message;
  }
  // The trailing space ends the number: ".B 5 " can't be satisfied by ".B 53 ". The last entry
  // must appear verbatim, as one shared heading.
  for (const char* code : {".B 5 ", ".B 6 ", ".B 13 ", ".B 14 ", ".B 53 ", ".B 61 ", ".B 62 ",
                           ".B 67 ", ".B 70 ", ".B 75 ", ".B 76 ", ".B 25, 57, 68, 71, 72"}) {
    EXPECT_NE(text.find(code), std::string::npos) << code;
  }
  // The program and its manual carry the version set in CMakeLists.txt.
  const std::string version = testing::ProjectVersion();
  // Compares the whole first line, so changing the month in the manual's title means changing it
  // here too.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            ".TH WEGPLOT 1 \"December 2026\" \"wegplot " + version + "\" \"User Commands\"");
  const testing::CommandResult run =
      testing::RunCommand((dir.path() / "bin/wegplot").string() + " --version");
  EXPECT_EQ(run.status, 0);
  // Only the first line is compared; whatever --version prints after it is free to change.
  EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "wegplot " + version);

  // gpx2weg and its manual beside wegplot's.
  const fs::path gpx2weg = dir.path() / "bin/gpx2weg";
  ASSERT_TRUE(fs::exists(gpx2weg));
  EXPECT_EQ(std::system((gpx2weg.string() + " --version >/dev/null").c_str()), 0);
  const fs::path gpx_manual = dir.path() / "share/man/man1/gpx2weg.1";
  ASSERT_TRUE(fs::exists(gpx_manual));
  const std::string gpx_text = testing::ReadFile(gpx_manual);
  // The search runs on roff source, where an option's hyphens are escaped: "\\-\\-force" here
  // matches \-\-force in the file.
  for (const char* part : {".SH SYNOPSIS", ".SH OPTIONS", ".SH OUTPUT FORMAT", ".SH DIAGNOSTICS",
                           ".SH EXIT STATUS", "has no break", "joined by a line", "\\-\\-force",
                           "\\-\\-decimals", "\\-\\-track"}) {
    EXPECT_NE(gpx_text.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace wegplot
