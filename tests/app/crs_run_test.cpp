// Drawings in a coordinate system (--crs), through the binary: usage
// errors, every drawn position against cs2cs, the header, the .prj and the
// notes on standard error, named outputs, a failure that keeps the earlier
// drawing and its .prj, and PROJ loaded by such runs alone.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/proj_library.h"
#include "support/background_run.h"
#include "support/command.h"
#include "support/cs2cs.h"
#include "support/dxf_groups.h"
#include "support/loaded_proj.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::DirectoryListing;
using testing::Entity;
using testing::Position;
using testing::Projected;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

using testing::Outcome;

Outcome Wegplot(const std::string& args) {
  return testing::RunWithErrors(std::string(WEGPLOT_BINARY) + " " + args);
}

std::string Sample() { return ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/examples/WEG.DAT"); }

// The positions of a receiver dump in the order the drawing has them:
// "N47 13.732 E008 52.063" wherever a line holds one.
std::vector<Position> PositionsOf(const std::string& data) {
  auto degrees = [](const std::string& word, const char* hemispheres) {
    return word.size() > 1 && std::strchr(hemispheres, word[0]) != nullptr &&
           word.find_first_not_of("0123456789", 1) == std::string::npos;
  };
  std::vector<Position> positions;
  std::istringstream lines(data);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    for (std::size_t i = 0; i + 3 < words.size(); ++i) {
      if (!degrees(words[i], "NS") || !degrees(words[i + 2], "EW")) continue;
      const double lat = std::stod(words[i].substr(1)) + std::stod(words[i + 1]) / 60;
      const double lon = std::stod(words[i + 2].substr(1)) + std::stod(words[i + 3]) / 60;
      positions.push_back({words[i][0] == 'S' ? -lat : lat, words[i + 2][0] == 'W' ? -lon : lon});
      break;
    }
  }
  return positions;
}

// The drawn position of every waypoint, track point and route waypoint, in
// the order of the records: the POINTs of waypoints and track points, the
// CIRCLEs of route waypoints.
std::vector<Projected> DrawnPositions(const std::vector<Entity>& entities) {
  std::vector<Projected> drawn;
  for (const Entity& e : entities) {
    const std::string layer = e.Value("8");
    if (e.name == "POINT" || (e.name == "CIRCLE" && layer.rfind("ROUTE-", 0) == 0)) {
      drawn.push_back({e.Number("10"), e.Number("20")});
    }
  }
  return drawn;
}

std::string HeaderValue(const testing::Groups& groups, const std::string& variable, int nth = 1) {
  for (std::size_t i = 0; i + nth < groups.size(); ++i) {
    if (groups[i].first == "9" && groups[i].second == variable) return groups[i + nth].second;
  }
  return "?";
}

TEST(CrsRun, UsageErrorsOpenNothing) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--crs=EPSG:2056 units=km", "wegplot: --crs and UNITS= do not go together"},
      {"--crs=EPSG:4326", "wegplot: --crs=EPSG:4326: EPSG:4326 is not a projected coordinate system"},
      {"--crs=EPSG:999999", "wegplot: --crs=EPSG:999999: proj_create: crs not found"},
      {"-o x.dxf --crs", "wegplot: option '--crs' requires a coordinate system"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("WEG.DAT", Sample());
    const Outcome run = Wegplot(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.args << "\n" << run.err;
    EXPECT_NE(run.err.find("Try 'wegplot --help'"), std::string::npos) << run.err;
    EXPECT_EQ(DirectoryListing(), Names{"WEG.DAT"}) << c.args;
  }
}

// Every drawn position within 1 mm of cs2cs, the header's extents those of
// the positions, the unit, the .prj as PROJ's own ESRI WKT, and the notes,
// the operation PROJ chose among them.
TEST(CrsRun, DrawnPositionsAreCs2csOnesWithTheHeaderThePrjAndTheNotes) {
  REQUIRE_TOOL(testing::Cs2csAvailable(), "cs2cs (proj-bin)");
  struct Case {
    const char* option;
    const char* system;  // what cs2cs and projinfo are given
    const char* insunits;
    double millimetre;  // in the system's unit
    const char* note;
  } cases[] = {
      {"utm", "EPSG:32632", "6", 0.001,
       "wegplot: --crs=utm: WGS 84 / UTM zone 32N (EPSG:32632)\n"
       "wegplot: transformation: UTM zone 32N, accuracy 0 m\n"},
      {"EPSG:2056", "EPSG:2056", "6", 0.001,
       "wegplot: transformation: Inverse of CH1903+ to WGS 84 (1) + Swiss Oblique Mercator 1995, "
       "accuracy 1 m\n"},
      {"EPSG:2263", "EPSG:2263", "21", 0.001 / 0.3048006096,
       "wegplot: transformation: Inverse of NAD83 to WGS 84 (1) + SPCS83 New York Long Island zone "
       "(US Survey feet), accuracy 4 m\n"
       "wegplot: 72 positions lie outside the area of use of NAD83 / New York Long Island (ftUS)\n"},
  };
  const std::vector<Position> positions = PositionsOf(Sample());
  ASSERT_EQ(positions.size(), 72u);
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("WEG.DAT", Sample());
    const Outcome run = Wegplot(std::string("--crs=") + c.option);
    ASSERT_EQ(run.status, 0) << c.option << run.err;
    EXPECT_EQ(run.err, c.note);
    EXPECT_EQ(DirectoryListing(), (Names{"WEG.DAT", "WEG.DXF", "WEG.PRJ"}));

    const testing::Groups groups = testing::ParseGroups(ReadFile("WEG.DXF"));
    const std::vector<Projected> drawn = DrawnPositions(testing::Section(groups, "ENTITIES"));
    const std::vector<Projected> want = testing::Cs2cs(c.system, positions);
    ASSERT_EQ(drawn.size(), want.size()) << c.option;
    double worst = 0;
    double x_low = HUGE_VAL, x_high = -HUGE_VAL, y_low = HUGE_VAL, y_high = -HUGE_VAL;
    for (std::size_t i = 0; i < want.size(); ++i) {
      worst = std::max({worst, std::abs(drawn[i].easting - want[i].easting),
                        std::abs(drawn[i].northing - want[i].northing)});
      x_low = std::min(x_low, want[i].easting), x_high = std::max(x_high, want[i].easting);
      y_low = std::min(y_low, want[i].northing), y_high = std::max(y_high, want[i].northing);
    }
    EXPECT_LE(worst, c.millimetre) << c.option;
    EXPECT_NEAR(std::stod(HeaderValue(groups, "$EXTMIN", 1)), x_low, c.millimetre);
    EXPECT_NEAR(std::stod(HeaderValue(groups, "$EXTMIN", 2)), y_low, c.millimetre);
    EXPECT_NEAR(std::stod(HeaderValue(groups, "$EXTMAX", 1)), x_high, c.millimetre);
    EXPECT_NEAR(std::stod(HeaderValue(groups, "$EXTMAX", 2)), y_high, c.millimetre);
    EXPECT_EQ(HeaderValue(groups, "$INSUNITS"), c.insunits);
    EXPECT_EQ(HeaderValue(groups, "$DWGCODEPAGE"), "ANSI_1252");
    EXPECT_EQ(HeaderValue(groups, "$MEASUREMENT"), std::string(c.insunits) == "6" ? "1" : "0");
    // A4 for the printers, lying (the sample is wider than high), in
    // metres; none in US survey feet.
    const bool metres = std::string(c.insunits) == "6";
    EXPECT_EQ(HeaderValue(groups, "$PLIMMIN", 1) + " " + HeaderValue(groups, "$PLIMMIN", 2),
              metres ? "0 0" : "? ?");
    EXPECT_EQ(HeaderValue(groups, "$PLIMMAX", 1) + " " + HeaderValue(groups, "$PLIMMAX", 2),
              metres ? "0.297 0.21" : "? ?")
        << c.option;

    const testing::CommandResult wkt = testing::RunCommand(
        std::string("projinfo -q -o WKT1_ESRI --single-line ") + c.system);
    ASSERT_EQ(wkt.status, 0);
    std::string want_wkt = wkt.output;
    want_wkt.erase(want_wkt.find_last_not_of('\n') + 1);
    EXPECT_EQ(ReadFile("WEG.PRJ"), want_wkt) << c.option;
  }
}

// PROJ reads the files of its own folder and nothing else, whatever PROJ's
// variables and the home folder hold (a proj.ini that turns the network
// on, a database to add, another data folder), and it never uses the
// network: no file a run asks the system for (strace) is among them, and
// no socket is made. EPSG:31467 reads its grid from the folder of PROJ's
// database and draws what it draws without those settings. A CRS text
// that names a file is refused before PROJ could open it.
TEST(CrsRun, ProjReadsItsOwnFolderAndNothingElse) {
  REQUIRE_TOOL(std::system("strace -o /dev/null true 2>/dev/null") == 0, "strace");
  ScratchDir dir;
  const std::string planted = (dir.path() / "planted").string();
  std::filesystem::create_directories(planted + "/home/.local/share/proj");
  for (const std::string& folder : {planted, planted + "/home/.local/share/proj"}) {
    WriteFile(folder + "/proj.ini", "[general]\nnetwork = on\n");
    std::filesystem::copy_file("/usr/share/proj/proj.db", folder + "/proj.db");
  }
  WriteFile(planted + "/secret", "<x> +proj=utm +zone=32 +datum=WGS84 +type=crs\n");
  const std::string settings = "HOME=" + planted + "/home XDG_DATA_HOME=" + planted +
                               "/home/.local/share PROJ_DATA=" + planted + " PROJ_LIB=" + planted +
                               " PROJ_AUX_DB=" + planted + "/proj.db PROJ_NETWORK=ON ";
  // Positions in Germany, inside BETA2007's grid.
  WriteFile("de.dat", "T  N50 30.000 E009 30.000 a\r\nT  N52 31.000 E013 24.000 b\r\n");
  struct Case {
    std::string crs;
    int status;
  };
  const Case cases[] = {
      {"EPSG:31467", 0},
      {"utm", 0},
      {"+init=" + planted + "/secret:x +type=crs", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crs);
    const Outcome plain = Wegplot("-i de.dat -o plain.dxf '--crs=" + c.crs + "'");
    ASSERT_EQ(plain.status, c.status) << plain.err;
    // Leak checking cannot work under strace.
    const Outcome run = testing::RunWithErrors(
        "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 env " + settings + "strace -f -qq -o trace.txt -e trace=%file,%network " + WEGPLOT_BINARY +
        " -i de.dat -o set.dxf '--crs=" + c.crs + "'");
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, plain.err);
    const std::string trace = ReadFile("trace.txt");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.find(planted), std::string::npos) << trace;
    EXPECT_EQ(trace.find("socket("), std::string::npos) << trace;
    EXPECT_EQ(trace.find("connect("), std::string::npos) << trace;
    if (c.status != 0) continue;
    EXPECT_TRUE(ReadFile("set.dxf") == ReadFile("plain.dxf"));
    if (c.crs == "EPSG:31467") {
      // "/usr/share/proj/proj.db" gives "/usr/share/proj/BETA2007.gsb".
      const std::size_t db = trace.find("/proj.db\"");
      ASSERT_NE(db, std::string::npos) << trace;
      const std::size_t start = trace.rfind('"', db) + 1;
      const std::string grid = "\"" + trace.substr(start, db - start) + "/BETA2007.gsb\", O_RDONLY";
      const std::size_t opened = trace.find(grid);
      ASSERT_NE(opened, std::string::npos) << grid << "\n" << trace;
      EXPECT_EQ(trace.substr(opened, trace.find('\n', opened) - opened).find("= -1"),
                std::string::npos);
    }
  }
}

// -o trip.dxf: trip.prj beside it and nothing else. A later run that fails
// on a position PROJ cannot transform keeps both as they were, and its
// report holds that position's record.
TEST(CrsRun, NamedOutputAndAFailureThatKeepsTheEarlierPair) {
  ScratchDir dir;
  WriteFile("trip.dat", Sample());
  Outcome run = Wegplot("-i trip.dat -o trip.dxf --crs=EPSG:2056");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(DirectoryListing(), (Names{"trip.dat", "trip.dxf", "trip.prj"}));
  // The parameter rows name the system instead of a unit.
  EXPECT_NE(run.out.find("Coordinate System:  EPSG:2056\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Positions transformed by PROJ\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Statute Miles"), std::string::npos) << run.out;
  const std::string drawing = ReadFile("trip.dxf");
  const std::string prj = ReadFile("trip.prj");
  EXPECT_EQ(prj.rfind("PROJCS[\"CH1903+_LV95\"", 0), 0u);

  WriteFile("bad.dat", "T  N47 13.732 E008 52.063 a\r\nT  N95 13.823 E008 52.051 b\r\n");
  run = Wegplot("-i bad.dat -o trip.dxf --crs=utm");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile("trip.dxf"), drawing);
  EXPECT_EQ(ReadFile("trip.prj"), prj);
  const std::string report = ReadFile("trip.err");
  EXPECT_NE(report.find("Error Code: 5 \r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("T, 95.23038333333334 , 8.867516666666667 \r\n"), std::string::npos)
      << report;
  EXPECT_EQ(DirectoryListing(), (Names{"bad.dat", "trip.dat", "trip.dxf", "trip.err", "trip.prj"}));

  // A drawing into a device has no file for a .prj to stand beside.
  run = Wegplot("-i trip.dat -o /dev/null --crs=utm");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists("/dev/null.prj"));
  EXPECT_FALSE(std::filesystem::exists("/dev/null.PRJ"));
}

// utm takes the zone of the smallest range of longitudes, which may cross
// 180, and of the centre of the latitudes.
TEST(CrsRun, UtmAcrossTheAntimeridian) {
  const struct {
    const char* data;
    const char* note;
  } cases[] = {
      {"T  N51 00.000 E179 59.400 x\r\nT  N52 00.000 W179 59.400 x\r\n",
       "wegplot: --crs=utm: WGS 84 / UTM zone 60N (EPSG:32660)\n"},
      {"T  S16 00.000 W179 30.000 x\r\nT  S18 00.000 E177 30.000 x\r\n"
       "T  S17 00.000 W179 54.000 x\r\n",
       "wegplot: --crs=utm: WGS 84 / UTM zone 60S (EPSG:32760)\n"},
      {"T  S16 00.000 W179 30.000 x\r\nT  S18 00.000 E178 30.000 x\r\n"
       "T  S17 00.000 W178 00.000 x\r\n",
       "wegplot: --crs=utm: WGS 84 / UTM zone 1S (EPSG:32701)\n"},
      {"T  N10 00.000 W179 00.000 x\r\nT  N12 00.000 E001 00.000 x\r\n",
       "wegplot: --crs=utm: WGS 84 / UTM zone 16N (EPSG:32616)\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile("WEG.DAT", c.data);
    const Outcome run = Wegplot("--crs=utm");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.note) << c.data;
  }
}

// A waypoint that two recordings share lands on the same coordinates in
// both drawings, whatever else they hold; and LINE=OFF leaves the track
// without its polyline.
TEST(CrsRun, ASharedWaypointLandsOnTheSameCoordinates) {
  ScratchDir dir;
  WriteFile("a.dat", "W  HUTONE N47 13.260 E008 48.720 Hut\r\nT  N47 10.000 E008 40.000 x\r\n"
                     "T  N47 11.000 E008 41.000 x\r\n");
  WriteFile("b.dat", "T  N46 50.000 E007 20.000 x\r\nW  HUTONE N47 13.260 E008 48.720 Hut\r\n"
                     "T  N47 50.000 E009 20.000 x\r\n");
  ASSERT_EQ(Wegplot("-i a.dat -o a.dxf --crs=EPSG:2056").status, 0);
  ASSERT_EQ(Wegplot("-i b.dat -o b.dxf --crs=EPSG:2056 line=off").status, 0);
  auto hut = [](const std::string& name) {
    for (const Entity& e : testing::Section(testing::ParseGroups(ReadFile(name)), "ENTITIES")) {
      if (e.name == "TEXT" && e.Value("1") == "HUTONE") return e.Value("10") + " " + e.Value("20");
    }
    return std::string("none");
  };
  EXPECT_NE(hut("a.dxf"), "none");
  EXPECT_EQ(hut("a.dxf"), hut("b.dxf"));
  EXPECT_NE(ReadFile("a.dxf").find("POLYLINE"), std::string::npos);
  EXPECT_EQ(ReadFile("b.dxf").find("POLYLINE"), std::string::npos);
}

// SCALE= with --crs is the plot scale: a waypoint's label and circle as on
// a map plotted at 1:N, whatever the extents; without it, shares of the
// extents as ever. The screen says which rule sized them.
TEST(CrsRun, ScaleIsThePlotScaleAndTheScreenSaysWhichRuleSizedTheSymbols) {
  struct Case {
    const char* scale;
    const char* screen;  // row 15 from column 40
    double label, circle;  // metres; 0: from the extents
  } cases[] = {
      {" scale=2000", "Symbol Sizes:       2.5 mm text on paper\n", 5, 3},
      {" scale=50000 plotmode=cross", "Symbol Sizes:       2.5 mm text on paper\n", 125, 75},
      {"", "Symbol Sizes:       from the extents\n", 0, 0},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // 0.1 degrees of latitude apart: about 11.1 km, the larger span.
    WriteFile("WEG.DAT", "W  HUTONE N47 00.000 E008 30.000 Hut\r\nT  N47 06.000 E008 30.000 x\r\n");
    const Outcome run = Wegplot(std::string("--crs=EPSG:2056") + c.scale);
    ASSERT_EQ(run.status, 0) << c.scale << run.err;
    EXPECT_NE(run.out.find(c.screen), std::string::npos) << run.out;
    const testing::Groups groups = testing::ParseGroups(ReadFile("WEG.DXF"));
    double label = 0, circle = 0;
    for (const Entity& e : testing::Section(groups, "ENTITIES")) {
      if (e.name == "TEXT") label = e.Number("40");
      if (e.name == "CIRCLE") circle = e.Number("40");
    }
    const double span = std::stod(HeaderValue(groups, "$EXTMAX", 2)) -
                        std::stod(HeaderValue(groups, "$EXTMIN", 2));
    EXPECT_NEAR(label, c.label > 0 ? c.label : 0.015 * span, 1e-6) << c.scale;
    EXPECT_NEAR(circle, c.circle > 0 ? c.circle : 0.005 * span, 1e-6) << c.scale;
  }
}

// Which libraries a run maps, as the dynamic loader reports them: PROJ for
// a run with --crs alone, even one refused for its system.
TEST(CrsRun, OnlyARunWithACrsLoadsProj) {
  struct Case {
    const char* args;
    int status;
    bool loads_proj;
  } cases[] = {
      {"", 0, false},
      {"-i WEG.DAT -o trip.dxf line=off", 0, false},
      {"--help", 0, false},
      {"--crs=utm", 0, true},
      {"--crs=EPSG:4326", 2, true},
  };
  const std::string proj = std::string("find library=") + kProjLibraryName;
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("WEG.DAT", Sample());
    const Outcome run =
        testing::RunWithErrors("LD_DEBUG=libs " + std::string(WEGPLOT_BINARY) + " " + c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    // The loader's report is there at all: it names the C library.
    ASSERT_NE(run.err.find("find library=libc.so.6"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(proj) != std::string::npos, c.loads_proj) << c.args;
  }
}

// The file the dynamic loader maps for PROJ, as this process has it mapped.
std::string ProjFile() {
  if (testing::LoadedProj().Error()) return "";
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t path = line.find('/');
    if (path == std::string::npos) continue;
    const std::filesystem::path file = line.substr(path);
    if (file.filename().string().rfind(kProjLibraryName, 0) == 0) return file.string();
  }
  return "";
}

// With PROJ's file unreadable (an empty device over it, in a mount
// namespace of the run's own, as root): --crs is a usage error that names
// the library and the loader's reason, and opens nothing; a run without it
// draws what it draws with PROJ at hand.
TEST(CrsRun, WithoutProjACrsIsAUsageErrorAndOtherRunsDrawAsEver) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may mount over PROJ's file";
  const std::string proj_file = ProjFile();
  ASSERT_NE(proj_file, "");
  ScratchDir dir;
  WriteFile("WEG.DAT", Sample());
  ASSERT_EQ(Wegplot("-o with.dxf").status, 0);
  const std::string with_proj = ReadFile("with.dxf");
  std::filesystem::remove("with.dxf");
  auto without_proj = [&proj_file] {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("/dev/null", proj_file.c_str(), nullptr, MS_BIND, nullptr) == 0;
  };
  struct Case {
    const char* args;
    int status;
    Names listing;
  } cases[] = {
      {"--crs=EPSG:2056", 2, {"WEG.DAT"}},
      {"-o trip.dxf --crs=utm", 2, {"WEG.DAT"}},
      {"> /dev/null", 0, {"WEG.DAT", "WEG.DXF"}},
  };
  for (const Case& c : cases) {
    testing::BackgroundRun run(std::string(WEGPLOT_BINARY) + " " + c.args, without_proj);
    const int wait_status = run.Wait();
    REQUIRE_TOOL(!testing::ExitedWith(wait_status, 126), "a bind mount for root");
    EXPECT_TRUE(testing::ExitedWith(wait_status, c.status)) << c.args << "\n" << run.output();
    EXPECT_EQ(DirectoryListing(), c.listing) << c.args;
    if (c.status == 0) {
      EXPECT_EQ(run.output(), "");
      EXPECT_EQ(ReadFile("WEG.DXF"), with_proj);
      continue;
    }
    const std::string option = std::string(c.args).substr(std::string(c.args).find("--crs"));
    const std::string message =
        "wegplot: " + option + ": cannot load PROJ's library " + kProjLibraryName + ": ";
    EXPECT_EQ(run.output().rfind(message, 0), 0u) << run.output();
    const std::size_t reason = run.output().find('\n');
    ASSERT_NE(reason, std::string::npos);
    EXPECT_GT(reason, message.size()) << "no reason given: " << run.output();
    EXPECT_EQ(run.output().substr(reason + 1), "Try 'wegplot --help' for more information.\n");
  }
}

}  // namespace
}  // namespace wegplot

namespace wegplot {
namespace {

// Links planted at the .prj, beside a named drawing and as WEG.PRJ: each
// is replaced by the run's own .prj; what a link led to is untouched (or
// not created), and the other name of a hard link keeps the old bytes.
TEST(CrsRun, PlantedLinksAtThePrjAreReplaced) {
  struct Case {
    const char* name;
    const char* args;
    const char* prj;
    bool hard;           // a hard link, else a symbolic one
    const char* target;  // where the link leads
  } cases[] = {
      {"symbolic link", "-i trip.dat -o t.dxf --crs=utm", "t.prj", false, "victim"},
      {"hard link", "-i trip.dat -o t.dxf --crs=utm", "t.prj", true, "victim"},
      {"dangling link", "-i trip.dat -o t.dxf --crs=utm", "t.prj", false, "sub/created"},
      {"WEG.PRJ, symbolic link", "--crs=utm", "WEG.PRJ", false, "victim"},
      {"WEG.PRJ, hard link", "--crs=utm", "WEG.PRJ", true, "victim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::filesystem::create_directory("sub");
    WriteFile("trip.dat", Sample());
    WriteFile("WEG.DAT", Sample());
    WriteFile("victim", "the victim's own bytes");
    if (c.hard) {
      std::filesystem::create_hard_link(c.target, c.prj);
    } else {
      std::filesystem::create_symlink(c.target, c.prj);
    }
    const Outcome run = Wegplot(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile("victim"), "the victim's own bytes");
    EXPECT_FALSE(std::filesystem::exists("sub/created"));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(c.prj)));
    EXPECT_EQ(ReadFile(c.prj).rfind("PROJCS[\"WGS_1984_UTM_Zone_32N\"", 0), 0u) << ReadFile(c.prj);
  }
}

// Two runs with different systems on one output at the same time, 50
// times over: they come one after the other, so the drawing and the .prj
// that stand afterwards always belong to the same run.
TEST(CrsRun, TwoRunsOnOneOutputLeaveAMatchingPair) {
  constexpr int kPairs = 50;
  ScratchDir dir;
  WriteFile("trip.dat", Sample());
  struct Pair {
    std::string drawing, prj;
    bool operator==(const Pair&) const = default;
  };
  std::vector<Pair> alone;
  for (const char* crs : {"EPSG:2056", "utm"}) {
    ASSERT_EQ(Wegplot(std::string("-i trip.dat -o t.dxf --crs=") + crs).status, 0);
    alone.push_back({ReadFile("t.dxf"), ReadFile("t.prj")});
  }
  ASSERT_FALSE(alone[0].drawing == alone[1].drawing || alone[0].prj == alone[1].prj);
  const std::string one = std::string(WEGPLOT_BINARY) + " -i trip.dat -o t.dxf > /dev/null";
  int waited = 0;
  for (int i = 0; i < kPairs; ++i) {
    SCOPED_TRACE(i);
    const Outcome both = testing::RunWithErrors(one + " --crs=EPSG:2056 & " + one +
                                                " --crs=utm & wait %1 && wait %2");
    ASSERT_EQ(both.status, 0) << both.err;
    const Pair now{ReadFile("t.dxf"), ReadFile("t.prj")};
    EXPECT_TRUE(now == alone[0] || now == alone[1]);
    if (both.err.find("wegplot: waiting for another wegplot run writing t.dxf") !=
        std::string::npos) {
      ++waited;
    }
  }
  EXPECT_EQ(DirectoryListing(), (Names{"t.dxf", "t.prj", "trip.dat"}));
  std::printf("%d of %d pairs overlapped (one run waited)\n", waited, kPairs);
}

// -o - with a system: the drawing on standard output, the file form's
// bytes, and no .prj anywhere.
TEST(CrsRun, StandardOutputGetsTheDrawingAndNoPrj) {
  ScratchDir dir;
  WriteFile("trip.dat", Sample());
  ASSERT_EQ(Wegplot("-i trip.dat -o t.dxf --crs=EPSG:2056").status, 0);
  const Outcome piped = testing::RunWithErrors(std::string("setsid ") + WEGPLOT_BINARY +
                                               " -i trip.dat -o - --crs=EPSG:2056 > piped.dxf");
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadFile("piped.dxf"), ReadFile("t.dxf"));
  EXPECT_EQ(DirectoryListing(), (Names{"piped.dxf", "t.dxf", "t.prj", "trip.dat"}));
}

}  // namespace
}  // namespace wegplot

namespace wegplot {
namespace {

// A drawing in the plane replaces one in a coordinate system: the earlier
// .prj, which no longer describes the drawing, goes with it, by -o and for
// the fixed names alike; a failed run keeps both.
TEST(CrsRun, APlaneDrawingTakesTheEarlierPrjAway) {
  ScratchDir dir;
  WriteFile("trip.dat", Sample());
  WriteFile("WEG.DAT", Sample());
  ASSERT_EQ(Wegplot("-i trip.dat -o t.dxf --crs=utm").status, 0);
  ASSERT_EQ(Wegplot("--crs=utm").status, 0);
  const std::string prj = ReadFile("t.prj");
  WriteFile("bad.dat", "T  N47 13.732 E008 52.063 a\r\nT  N47 13.732 E008 52.063\r\n");
  EXPECT_EQ(Wegplot("-i bad.dat -o t.dxf").status, 1);
  EXPECT_EQ(ReadFile("t.prj"), prj);
  EXPECT_EQ(Wegplot("-i trip.dat -o t.dxf units=km").status, 0);
  EXPECT_EQ(Wegplot("units=km").status, 0);
  EXPECT_EQ(DirectoryListing(), (Names{"WEG.DAT", "WEG.DXF", "bad.dat", "t.dxf", "t.err", "trip.dat"}));
}

}  // namespace
}  // namespace wegplot
