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

// The sample with a track frame around it, so that the outermost objects
// of its drawing are positions (no circle reaches past them), drawn with
// --crs in each system into SYSTEM.DXF: "utm" -> UTM.DXF.
struct Georeferenced {
  const char* crs;
  const char* name;
  int insunits;
};
constexpr Georeferenced kGeoreferenced[] = {
    {"utm", "UTM", 6}, {"EPSG:2056", "LV95", 6}, {"EPSG:2263", "NYLI", 21}};

// examples/trip.gpx with a frame track around it, drawn with --crs and
// --3d into TRIP3D.DXF.
void MakeGpxDrawing() {
  std::string gpx = testing::ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/examples/trip.gpx");
  gpx.insert(gpx.rfind("</gpx>"),
             "<trk><trkseg><trkpt lat=\"47.19\" lon=\"8.79\"/><trkpt lat=\"47.27\" "
             "lon=\"8.79\"/><trkpt lat=\"47.27\" lon=\"8.90\"/><trkpt lat=\"47.19\" "
             "lon=\"8.90\"/></trkseg></trk>\n");
  testing::WriteFile("framed.gpx", gpx);
  const testing::CommandResult run = testing::RunCommand(
      std::string(WEGPLOT_BINARY) + " -i framed.gpx -o TRIP3D.DXF --crs=EPSG:2056 --3d >/dev/null 2>&1");
  ASSERT_EQ(run.status, 0);
}

void MakeGeoreferencedDrawings() {
  testing::WriteFile(
      "framed.dat",
      testing::ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/examples/WEG.DAT") +
          "T  N47 11.500 E008 47.500 frame\r\nT  N47 16.000 E008 47.500 frame\r\n"
          "T  N47 16.000 E008 54.000 frame\r\nT  N47 11.500 E008 54.000 frame\r\n");
  for (const Georeferenced& g : kGeoreferenced) {
    const testing::CommandResult run =
        testing::RunCommand(std::string(WEGPLOT_BINARY) + " -i framed.dat -o " + g.name +
                            ".DXF --crs=" + g.crs + " >/dev/null 2>&1");
    ASSERT_EQ(run.status, 0) << g.crs;
  }
}

TEST(RealReaders, EzdxfAndGdalReadGeoreferencedDrawings) {
  testing::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeGeoreferencedDrawings());
  ASSERT_NO_FATAL_FAILURE(MakeGpxDrawing());
  const std::string script =
      "/usr/bin/python3 " + std::string(WEGPLOT_SOURCE_DIR) + "/tests/app/check_georeferenced.py ";
  for (const Georeferenced& g : kGeoreferenced) {
    const testing::CommandResult check =
        testing::RunCommand(script + g.name + ".DXF " + std::to_string(g.insunits));
    REQUIRE_TOOL(check.status != 77, "ezdxf or GDAL/OGR for /usr/bin/python3");
    EXPECT_EQ(check.status, 0) << g.crs << "\n" << check.output;
  }
  const testing::CommandResult check = testing::RunCommand(script + "TRIP3D.DXF 6 3d");
  EXPECT_EQ(check.status, 0) << "a GPX in 3D\n" << check.output;
}

TEST(RealReaders, LibreCadPrintsGeoreferencedDrawingsToPdf) {
  REQUIRE_TOOL(std::system("command -v librecad >/dev/null && command -v xvfb-run >/dev/null") == 0,
               "librecad and xvfb-run");
  testing::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeGeoreferencedDrawings());
  ASSERT_NO_FATAL_FAILURE(MakeGpxDrawing());
  const std::string drawing = testing::ReadFile("UTM.DXF");
  const std::string entities = "ENTITIES\r\n";
  testing::WriteFile("EMPTY.DXF", drawing.substr(0, drawing.find(entities) + entities.size()) +
                                      "0\r\nENDSEC\r\n0\r\nEOF\r\n");
  const std::string command =
      "HOME=\"$PWD\" timeout -k 10 300 xvfb-run -a -n " + std::to_string(100 + ::getpid() % 400) +
      " librecad dxf2pdf -a -t . UTM.DXF LV95.DXF NYLI.DXF TRIP3D.DXF EMPTY.DXF >librecad.log 2>&1";
  const testing::CommandResult run = testing::RunCommand(command);
  ASSERT_EQ(run.status, 0) << testing::ReadFile("librecad.log");
  const auto empty = std::filesystem::file_size("EMPTY.pdf");
  for (const char* name : {"UTM", "LV95", "NYLI", "TRIP3D"}) {
    const std::string pdf = std::string(name) + ".pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf << "\n" << testing::ReadFile("librecad.log");
    EXPECT_EQ(testing::ReadFile(pdf).substr(0, 5), "%PDF-") << pdf;
    EXPECT_GT(std::filesystem::file_size(pdf), empty) << pdf;
  }
}

}  // namespace
}  // namespace wegplot
