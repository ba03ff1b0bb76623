// Drawings opened by real DXF readers: the shipped sample by ezdxf and
// GDAL/OGR (driven by check_readers.py under Debian's python), the sample
// and a 100,000-point drawing by LibreCAD, printed to PDF in its console
// mode under a virtual X server.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/run.h"
#include "support/command.h"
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

// The drawing that a run makes of `weg_dat` in the current directory, under
// `name`.
void MakeDrawing(const std::string& weg_dat, const std::string& name) {
  testing::WriteFile("WEG.DAT", weg_dat);
  Console console;
  ASSERT_EQ(RunWegplot("", console), 0);
  ASSERT_TRUE(std::filesystem::exists("WEG.DXF")) << console.RowText(5);
  std::filesystem::rename("WEG.DXF", name);
}

// A track of `points` points in CR LF lines, running north-east from 47N 8E
// in 50,000 steps, then again: "T  N47 00.002 E008 00.003 2026-06-14".
std::string LongTrack(int points) {
  std::string text = "Track log\r\n";
  char line[64];
  for (int i = 0; i < points; ++i) {
    const int step = i % 50000;
    std::snprintf(line, sizeof line, "T  N%02d %06.3f E%03d %06.3f 2026-06-14\r\n",
                  47 + step / 30000, step % 30000 * 0.002, 8 + step / 20000,
                  step % 20000 * 0.003);
    text += line;
  }
  return text;
}

// LibreCAD hangs on a drawing it cannot finish reading, so it always runs
// under a timeout; a hang fails the test. An empty drawing (the sample's
// header, no entity) gives the size of a blank page: a drawing that LibreCAD
// did read prints larger.
TEST(RealReaders, LibreCadPrintsTheSampleAndA100000PointDrawingToPdf) {
  REQUIRE_TOOL(std::system("command -v librecad >/dev/null && command -v xvfb-run >/dev/null") == 0,
               "librecad and xvfb-run");
  testing::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeDrawing(
      testing::ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/examples/WEG.DAT"), "SAMPLE.DXF"));
  ASSERT_NO_FATAL_FAILURE(MakeDrawing(LongTrack(100000), "LONG.DXF"));
  const std::string sample = testing::ReadFile("SAMPLE.DXF");
  const std::string entities = "ENTITIES\r\n";
  testing::WriteFile("EMPTY.DXF", sample.substr(0, sample.find(entities) + entities.size()) +
                                      "0\r\nENDSEC\r\n0\r\nEOF\r\n");

  // Its own settings folder, and a display number of its own to start the
  // search from, so that runs side by side do not race for one.
  const std::string command =
      "HOME=\"$PWD\" timeout -k 10 300 xvfb-run -a -n " + std::to_string(100 + ::getpid() % 400) +
      " librecad dxf2pdf -a -t . SAMPLE.DXF LONG.DXF EMPTY.DXF >librecad.log 2>&1";
  const testing::CommandResult run = testing::RunCommand(command);
  ASSERT_EQ(run.status, 0) << testing::ReadFile("librecad.log");
  const auto empty = std::filesystem::file_size("EMPTY.pdf");
  for (const char* pdf : {"SAMPLE.pdf", "LONG.pdf"}) {
    ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf << "\n" << testing::ReadFile("librecad.log");
    EXPECT_EQ(testing::ReadFile(pdf).substr(0, 5), "%PDF-") << pdf;
    EXPECT_GT(std::filesystem::file_size(pdf), empty) << pdf;
  }
}

}  // namespace
}  // namespace wegplot
