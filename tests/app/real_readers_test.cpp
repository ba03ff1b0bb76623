// Drawings opened by real DXF readers: the shipped sample by ezdxf and
// GDAL/OGR (driven by check_readers.py under Debian's python), and drawings
// printed to PDF by LibreCAD in its console mode under a virtual X server,
// then rendered by pdftoppm and judged by the ink on the page.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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

// The ink of a printed page: its pixels whose colour is `kind`, after
// pdftoppm renders the PDF's first page at kInkDpi. A page that pdftoppm
// cannot render (one 210 m wide renders as 1 x 1 pixel) has none.
//   blank A4 -> {414, 585, 0}      the sample, fitted to A4 -> {414, 585, 2689}
constexpr int kInkDpi = 50;
enum class Ink { kBlack, kTrackBlue };
struct Page {
  int width = 0, height = 0;
  long ink = 0;
};

Page InkOf(const std::string& pdf, Ink kind) {
  const std::string image = pdf.substr(0, pdf.rfind('.'));
  Page page;
  if (testing::RunCommand("pdftoppm -singlefile -r " + std::to_string(kInkDpi) + " " + pdf + " " +
                          image + " 2>/dev/null")
          .status != 0) {
    return page;
  }
  // P6, width, height, 255, one white-space byte, then RGB triples.
  const std::string ppm = testing::ReadFile(image + ".ppm");
  std::istringstream head(ppm);
  std::string magic;
  int max_value = 0;
  head >> magic >> page.width >> page.height >> max_value;
  if (magic != "P6" || max_value != 255) return {};
  const std::size_t pixels = static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height);
  const std::size_t start = static_cast<std::size_t>(head.tellg()) + 1;
  if (ppm.size() < start + 3 * pixels) return {};
  // LibreCAD prints layer colours flat: black for colour 7 on paper, pure
  // blue for the track's colour 5.
  constexpr unsigned kDark = 64, kBright = 192;
  for (std::size_t i = 0; i < pixels; ++i) {
    const auto r = static_cast<unsigned char>(ppm[start + 3 * i]);
    const auto g = static_cast<unsigned char>(ppm[start + 3 * i + 1]);
    const auto b = static_cast<unsigned char>(ppm[start + 3 * i + 2]);
    const bool dark_rg = r < kDark && g < kDark;
    if (kind == Ink::kBlack ? dark_rg && b < kDark : dark_rg && b >= kBright) ++page.ink;
  }
  return page;
}

// Prints every drawing with `librecad dxf2pdf -a` (fitted to its paper),
// and requires of each page the ink of its track: at least as many pixels
// as the page's shorter side, which a track across the fitted drawing
// reaches (measured: 1145 to 2689 at 414 x 585) and a blank page never
// has. LibreCAD hangs on a drawing it cannot finish reading, so it always
// runs under a timeout; a hang fails the test.
void ExpectPrintedWithInk(const std::vector<std::string>& drawings, Ink kind) {
  // Its own settings folder, and a display number of its own to start the
  // search from, so that runs side by side do not race for one.
  std::string command = "HOME=\"$PWD\" timeout -k 10 300 xvfb-run -a -n " +
                        std::to_string(100 + ::getpid() % 400) + " librecad dxf2pdf -a -t .";
  for (const std::string& dxf : drawings) command += " " + dxf;
  const testing::CommandResult run = testing::RunCommand(command + " >librecad.log 2>&1");
  ASSERT_EQ(run.status, 0) << testing::ReadFile("librecad.log");
  for (const std::string& dxf : drawings) {
    const std::string pdf = dxf.substr(0, dxf.rfind('.')) + ".pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf << "\n" << testing::ReadFile("librecad.log");
    const Page page = InkOf(pdf, kind);
    std::cout << pdf << ": " << page.width << " x " << page.height << " pixels, " << page.ink
              << " pixels of the track's colour\n";
    EXPECT_GT(std::min(page.width, page.height), 0) << pdf << " cannot be rendered";
    EXPECT_GE(page.ink, std::min(page.width, page.height)) << pdf;
  }
}

#define REQUIRE_PRINTING()                                                                       \
  REQUIRE_TOOL(std::system("command -v librecad >/dev/null && command -v xvfb-run >/dev/null &&" \
                           " command -v pdftoppm >/dev/null") == 0,                              \
               "librecad, xvfb-run and pdftoppm")

// The plane drawing: no colours, all ink black; the long one is a track
// alone.
TEST(RealReaders, LibreCadPrintsTheSampleAndA100000PointDrawingWithInk) {
  REQUIRE_PRINTING();
  testing::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeDrawing(
      testing::ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/examples/WEG.DAT"), "SAMPLE.DXF"));
  ASSERT_NO_FATAL_FAILURE(MakeDrawing(LongTrack(100000), "LONG.DXF"));
  ExpectPrintedWithInk({"SAMPLE.DXF", "LONG.DXF"}, Ink::kBlack);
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

void MakeFramedSample() {
  testing::WriteFile(
      "framed.dat",
      testing::ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/examples/WEG.DAT") +
          "T  N47 11.500 E008 47.500 frame\r\nT  N47 16.000 E008 47.500 frame\r\n"
          "T  N47 16.000 E008 54.000 frame\r\nT  N47 11.500 E008 54.000 frame\r\n");
}

// examples/trip.gpx with a frame track around it, its first (on the blue
// layer), drawn with --crs and --3d into TRIP3D.DXF.
void MakeGpxDrawing() {
  std::string gpx = testing::ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/examples/trip.gpx");
  gpx.insert(gpx.find("<trk>"),
             "<trk><trkseg><trkpt lat=\"47.19\" lon=\"8.79\"/><trkpt lat=\"47.27\" "
             "lon=\"8.79\"/><trkpt lat=\"47.27\" lon=\"8.90\"/><trkpt lat=\"47.19\" "
             "lon=\"8.90\"/></trkseg></trk>\n");
  testing::WriteFile("framed.gpx", gpx);
  const testing::CommandResult run = testing::RunCommand(
      std::string(WEGPLOT_BINARY) + " -i framed.gpx -o TRIP3D.DXF --crs=EPSG:2056 --3d >/dev/null 2>&1");
  ASSERT_EQ(run.status, 0);
}

void MakeGeoreferencedDrawings() {
  MakeFramedSample();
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
  for (const Georeferenced& g : kGeoreferenced) {
    const testing::CommandResult check = testing::RunCommand(
        "/usr/bin/python3 " + std::string(WEGPLOT_SOURCE_DIR) + "/tests/app/check_georeferenced.py " +
        g.name + ".DXF " + std::to_string(g.insunits));
    REQUIRE_TOOL(check.status != 77, "ezdxf or GDAL/OGR for /usr/bin/python3");
    EXPECT_EQ(check.status, 0) << g.crs << "\n" << check.output;
  }
  // A GPX in 3D: 3D polylines, GDAL's 3D line strings.
  ASSERT_NO_FATAL_FAILURE(MakeGpxDrawing());
  const testing::CommandResult check = testing::RunCommand(
      "/usr/bin/python3 " + std::string(WEGPLOT_SOURCE_DIR) +
      "/tests/app/check_georeferenced.py TRIP3D.DXF 6 3d");
  EXPECT_EQ(check.status, 0) << "a GPX in 3D\n" << check.output;
}

// In metres (UTM, LV95) and in US survey feet (Long Island): the track's
// blue, the frame around the sample, on the page.
// SCALE=N with --crs: ezdxf finds every label, title and circle of the size
// a map plotted at 1:N has, in metres and in US survey feet.
TEST(RealReaders, EzdxfFindsSymbolsSizedForThePlotScale) {
  testing::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeFramedSample());
  for (const Georeferenced& g : {kGeoreferenced[1], kGeoreferenced[2]}) {
    for (const char* scale : {"1000", "25000", "100000"}) {
      const std::string name = std::string(g.name) + "-" + scale + ".DXF";
      const testing::CommandResult run =
          testing::RunCommand(std::string(WEGPLOT_BINARY) + " -i framed.dat -o " + name +
                              " plotmode=circle scale=" + scale + " --crs=" + g.crs +
                              " >/dev/null 2>&1");
      ASSERT_EQ(run.status, 0) << g.crs << " " << scale;
      const testing::CommandResult check = testing::RunCommand(
          "/usr/bin/python3 " + std::string(WEGPLOT_SOURCE_DIR) +
          "/tests/app/check_georeferenced.py " + name + " " + std::to_string(g.insunits) + " " +
          scale);
      REQUIRE_TOOL(check.status != 77, "ezdxf or GDAL/OGR for /usr/bin/python3");
      EXPECT_EQ(check.status, 0) << name << "\n" << check.output;
      std::cout << check.output.substr(0, check.output.find('\n') + 1);
    }
  }
}

TEST(RealReaders, LibreCadPrintsGeoreferencedDrawingsWithTheTracksInk) {
  REQUIRE_PRINTING();
  testing::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeGeoreferencedDrawings());
  ASSERT_NO_FATAL_FAILURE(MakeGpxDrawing());
  std::vector<std::string> drawings;
  for (const Georeferenced& g : kGeoreferenced) drawings.push_back(std::string(g.name) + ".DXF");
  drawings.push_back("TRIP3D.DXF");
  ExpectPrintedWithInk(drawings, Ink::kTrackBlue);
}

}  // namespace
}  // namespace wegplot
