// Runs with -i and -o, through the binary: which files a run reads and
// leaves, its exit status, standard error, and drawings that must be byte
// for byte those of the fixed names or of gpx2weg followed by wegplot.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/name_lock.h"
#include "support/background_run.h"
#include "support/command.h"
#include "support/sample_weg_dat.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

namespace fs = std::filesystem;
using testing::DirectoryListing;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

const std::string kData = testing::kSampleWegDat;

using testing::Outcome;  // out: the screen, as plain lines

Outcome Shell(const std::string& command) { return testing::RunWithErrors(command); }

Outcome Wegplot(const std::string& args) { return Shell(std::string(WEGPLOT_BINARY) + " " + args); }

// The drawing of the fixed names for `data` and `keywords`, made in a
// folder of its own.
std::string FixedDrawing(const std::string& data, const std::string& keywords) {
  ScratchDir other;
  WriteFile("WEG.DAT", data);
  EXPECT_EQ(Wegplot(keywords).status, 0) << keywords;
  return ReadFile("WEG.DXF");
}

std::string Fixture(const std::string& name) {
  return ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/tests/gpx/" + name);
}

TEST(NamedFiles, OptionsAmongKeywordsGiveTheFixedNamesDrawing) {
  struct Case {
    std::string args;
    std::string keywords;  // of the same drawing by the fixed names
    std::string drawing;   // the file it is written to
    bool from_standard_input = false;
  } cases[] = {
      {"-i trip.dat", "", "WEG.DXF"},
      {"-i trip.dat units=km", "units=km", "WEG.DXF"},
      {"units=km -i trip.dat scale=500", "units=km scale=500", "WEG.DXF"},
      {"units=km plotmode=cross -o t.dxf", "units=km plotmode=cross", "t.dxf"},
      {"-o t.dxf units=ft -i trip.dat line=off", "units=ft line=off", "t.dxf"},
      {"--input=trip.dat --output=t.dxf plotmode=circle", "plotmode=circle", "t.dxf"},
      {"--input trip.dat --output t.dxf", "", "t.dxf"},
      {"-itrip.dat -ot.dxf units=nm", "units=nm", "t.dxf"},
      // A value is no keyword text.
      {"-o units=km.dxf", "", "units=km.dxf"},
      {"-i - -o t.dxf units=km", "units=km", "t.dxf", true},
  };
  for (const Case& c : cases) {
    const std::string expected = FixedDrawing(kData, c.keywords);
    ScratchDir dir;
    WriteFile("WEG.DAT", kData);
    WriteFile("trip.dat", kData);
    const Outcome run =
        c.from_standard_input ? Shell("cat trip.dat | " + std::string(WEGPLOT_BINARY) + " " + c.args)
                              : Wegplot(c.args);
    EXPECT_EQ(run.status, 0) << c.args << "\n" << run.out << run.err;
    EXPECT_EQ(ReadFile(c.drawing), expected) << c.args;
    EXPECT_EQ(run.err, "") << c.args;
    EXPECT_NE(run.out.find("Writing output file (" + c.drawing + ")... completed!"),
              std::string::npos)
        << c.args << "\n" << run.out;
    Names left = {"WEG.DAT", "trip.dat", c.drawing};
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    EXPECT_EQ(DirectoryListing(), left) << c.args;
    EXPECT_EQ(ReadFile("trip.dat"), kData);
  }
}

// A usage error opens nothing: no screen, no file, one message and the hint.
TEST(NamedFiles, UsageErrorsOpenNothing) {
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"-x units=km", "unrecognized option '-x'"},
      {"--output=t.dxf --units=km", "unrecognized option '--units=km'"},
      {"units=km -o", "option '-o' requires a file name"},
      {"-i trip.dat -i trip.dat", "option '-i' given twice"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("trip.dat", kData);
    const Outcome run = Wegplot(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(run.err, "wegplot: " + c.message + "\nTry 'wegplot --help' for more information.\n");
    EXPECT_EQ(DirectoryListing(), Names{"trip.dat"}) << c.args;
  }
}

// Whatever the file is called, a GPX document is drawn, the same from a
// pipe, with gpx2weg's summary and warnings on standard error (the counts
// of what gpx2weg would convert). A document out of gpx2weg's order, and
// one of GPX 1.0, included.
TEST(NamedFiles, GpxByContentFromAFileAndAPipe) {
  struct Case {
    const char* fixture;
    const char* name;
    const char* summary;
  } cases[] = {
      {"round_trip.gpx", "ride.gpx",
       "3 waypoints, 5 track points, 2 routes with 3 route points; 0 points skipped"},
      {"round_trip.gpx", "ride.txt",
       "3 waypoints, 5 track points, 2 routes with 3 route points; 0 points skipped"},
      {"hostile.gpx", "old.gpx", nullptr},  // GPX 1.0
      {"mixed_order.gpx", "mixed", nullptr},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(c.name, Fixture(c.fixture));
    const Outcome gpx2weg = Shell(std::string(GPX2WEG_BINARY) + " " + c.name + " -o X.dat");
    ASSERT_EQ(gpx2weg.status, 0) << c.name << gpx2weg.err;
    const Outcome one_step = Wegplot(std::string("units=km -i ") + c.name + " scale=10 -o one.dxf");
    EXPECT_EQ(one_step.status, 0) << c.name << one_step.err;
    // gpx2weg's lines, with the input named where gpx2weg names its output.
    std::string expected_err = gpx2weg.err;
    for (std::string::size_type at; (at = expected_err.find("gpx2weg: X.dat:")) != std::string::npos;) {
      expected_err.replace(at, 15, std::string("gpx2weg: ") + c.name + ":");
    }
    for (std::string::size_type at; (at = expected_err.find("gpx2weg: ")) != std::string::npos;) {
      expected_err.replace(at, 9, "wegplot: ");
    }
    EXPECT_EQ(one_step.err, expected_err) << c.name;
    if (c.summary != nullptr) {
      EXPECT_EQ(one_step.err, std::string("wegplot: ") + c.name + ": " + c.summary + "\n");
    }
    const Outcome piped = Shell(std::string("cat ") + c.name + " | " + WEGPLOT_BINARY +
                                " -i - -o piped.dxf units=km scale=10");
    EXPECT_EQ(piped.status, 0) << c.name << piped.err;
    EXPECT_EQ(ReadFile("piped.dxf"), ReadFile("one.dxf")) << c.name;
    Names left = {"X.dat", c.name, "one.dxf", "piped.dxf"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(DirectoryListing(), left) << c.name;
  }
}

// A malformed GPX, or one beyond the reader's limits (too deep, an
// attribute too long), stops the run before any output is touched:
// gpx2weg's message, status 1, the old drawing as it was, no report.
TEST(NamedFiles, MalformedGpxTouchesNoOutput) {
  const std::string head = "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  std::string deep = head;
  for (int i = 0; i < 300; ++i) deep += "<x>";
  const std::string documents[] = {
      Fixture("malformed.gpx"),
      deep,
      head + "<wpt lat=\"1\" lon=\"2\" x=\"" + std::string(3 << 20, 'x') + "\"/></gpx>\n",
  };
  const char* messages[] = {"", ": elements nested deeper than 256\n",
                            ": a tag, comment or processing instruction longer than 2 MiB\n"};
  for (std::size_t d = 0; d < std::size(documents); ++d) {
    ScratchDir dir;
    WriteFile("bad.gpx", documents[d]);
    WriteFile("old.dxf", "an earlier drawing");
    const Outcome gpx2weg = Shell(std::string(GPX2WEG_BINARY) + " bad.gpx -o X.dat");
    ASSERT_EQ(gpx2weg.status, 1);
    ASSERT_EQ(gpx2weg.err.rfind("gpx2weg: bad.gpx:", 0), 0u) << gpx2weg.err;
    EXPECT_TRUE(gpx2weg.err.ends_with(messages[d])) << gpx2weg.err;
    for (const char* args : {"-i bad.gpx -o old.dxf", "-o old.dxf -i - < bad.gpx"}) {
      const Outcome run = Wegplot(args);
      EXPECT_EQ(run.status, 1) << args;
      std::string expected = "wegplot: " + gpx2weg.err.substr(9);
      if (std::string(args).find("-i -") != std::string::npos) {
        expected.replace(expected.find("bad.gpx"), 7, "standard input");
      }
      EXPECT_EQ(run.err, expected) << args;
      EXPECT_EQ(ReadFile("old.dxf"), "an earlier drawing") << args;
      EXPECT_EQ(DirectoryListing(), (Names{"bad.gpx", "old.dxf"})) << args;
    }
  }
}

// Positions in a format wegplot does not draw get one line and status 1,
// and nothing is touched; a dump of comments alone stays "no valid data".
TEST(NamedFiles, OtherFormatsAreNamed) {
  const struct {
    const char* name;
    std::string bytes;
    const char* noun;
  } cases[] = {
      {"trip.kml",
       "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document/></kml>\n",
       "KML"},
      {"ride.tcx",
       "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase xmlns=\"http://www.garmin.com/"
       "xmlschemas/TrainingCenterDatabase/v2\"/>\n",
       "TCX"},
      {"walk.json", "{\"type\": \"FeatureCollection\", \"features\": []}\n", "GeoJSON"},
      {"log.csv", "time,latitude,longitude\r\n2026-06-14,47.1,8.5\r\n", "CSV"},
      {"ride.fit", std::string("\x0E\x10\x2B\x08\x10\x00\x00\x00.FIT\x00\x00\x40\x00", 16),
       "a FIT file"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile(c.name, c.bytes);
    WriteFile("old.dxf", "an earlier drawing");
    for (const std::string& args : {std::string("-i ") + c.name + " -o old.dxf",
                                   std::string("-o old.dxf -i - < ") + c.name}) {
      const Outcome run = Wegplot(args);
      EXPECT_EQ(run.status, 1) << args;
      const std::string shown = args.find("-i -") != std::string::npos ? "standard input" : c.name;
      EXPECT_EQ(run.err, "wegplot: " + shown + ": this is " + c.noun +
                             ", not GPX or a GPS text dump; convert it to GPX first\n")
          << args;
      EXPECT_EQ(ReadFile("old.dxf"), "an earlier drawing") << args;
      Names left = {c.name, "old.dxf"};
      std::sort(left.begin(), left.end());
      EXPECT_EQ(DirectoryListing(), left) << args;
    }
  }
  ScratchDir dir;
  WriteFile("notes.txt", "just a comment\r\n");
  EXPECT_EQ(Wegplot("-i notes.txt -o x.dxf").status, 3);
}

// A prolog of any length before the root: 100 KiB of comment, from a file
// and from a pipe.
TEST(NamedFiles, GpxAfterALongComment) {
  ScratchDir dir;
  WriteFile("long.gpx", "<?xml version=\"1.0\"?>\n<!--" + std::string(100 * 1024, '.') +
                            "-->\n" + Fixture("round_trip.gpx").substr(
                                          Fixture("round_trip.gpx").find("<gpx")));
  for (const char* args : {"-i long.gpx -o a.dxf", "-o a.dxf -i - < long.gpx"}) {
    const Outcome run = Wegplot(args);
    EXPECT_EQ(run.status, 0) << args << run.err;
    EXPECT_NE(run.err.find("3 waypoints, 5 track points"), std::string::npos) << run.err;
  }
}

// --3d and --track need a GPX: with a dump they are usage errors, found
// before anything is written.
TEST(NamedFiles, GpxOptionsWithADump) {
  ScratchDir dir;
  WriteFile("trip.dat", kData);
  for (const char* option : {"--3d", "--track=1"}) {
    const Outcome run = Wegplot(std::string("-i trip.dat -o t.dxf ") + option);
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_EQ(run.err, std::string("wegplot: ") + std::string(option).substr(0, std::string(option).find('=')) +
                           ": trip.dat is a GPS text dump, which has neither elevations nor "
                           "tracks\nTry 'wegplot --help' for more information.\n");
    EXPECT_EQ(DirectoryListing(), Names{"trip.dat"}) << option;
  }
}

// Without options a GPX in WEG.DAT's place is read as a receiver dump, and
// the user is told how to draw it.
TEST(NamedFiles, GpxInWegDatGetsAHint) {
  ScratchDir dir;
  WriteFile("WEG.DAT", Fixture("round_trip.gpx"));
  const Outcome run = Wegplot("units=km");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.out.find("No valid data present - processing halted."), std::string::npos);
  EXPECT_EQ(run.err, "wegplot: WEG.DAT holds a GPX file; draw it with: wegplot -i WEG.DAT\n");
  WriteFile("WEG.DAT", "a comment\r\n");
  EXPECT_EQ(Wegplot("").err, "");
}

// Named runs take no folder lock: they run while another run holds it, and
// side by side with each other, each on its own output, leaving only the
// drawings.
TEST(NamedFiles, RunsSideBySideInOneFolder) {
  std::string data;
  for (int i = 0; i < 100000; ++i) {
    data += "T  N36 " + std::to_string(10 + i % 50) + ".000 W115 18." +
            std::to_string(100 + i % 900) + " x\r\n";
  }
  const std::string km = FixedDrawing(data, "units=km");
  const std::string feet = FixedDrawing(data, "units=ft plotmode=cross");
  ScratchDir dir;
  WriteFile("trip.dat", data);
  FolderLock held(".");
  const std::string binary = WEGPLOT_BINARY;
  const Outcome both = Shell(binary + " -i trip.dat -o a.dxf units=km > /dev/null & " + binary +
                             " -i - -o b.dxf units=ft plotmode=cross < trip.dat > /dev/null & " +
                             "wait %1 && wait %2");
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(ReadFile("a.dxf"), km);
  EXPECT_EQ(ReadFile("b.dxf"), feet);
  // The folder's lock is the test's own, still held.
  EXPECT_EQ(DirectoryListing(), (Names{kFolderLockName, "a.dxf", "b.dxf", "trip.dat"}));
}

// Ctrl-C while a GPX file streams in from a pipe that stalls: the run ends
// by the signal, with nothing left behind and no output touched.
TEST(NamedFiles, AnInterruptWhileGpxStreamsInLeavesNothing) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("feed", 0600), 0);
  WriteFile("old.dxf", "an earlier drawing");
  testing::BackgroundRun run(std::string("exec ") + WEGPLOT_BINARY + " -i - -o old.dxf < feed");
  const int feed = ::open("feed", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  std::string head =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n";
  // Enough for the records to reach the point file past its buffers.
  for (int i = 0; i < 20000; ++i) head += "<trkpt lat=\"1\" lon=\"2\"/>\n";
  ASSERT_EQ(::write(feed, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  EXPECT_TRUE(testing::WaitUntil([&] { return testing::WritesUnnamedFile(run.pid()); }));
  ::kill(run.pid(), SIGINT);
  EXPECT_TRUE(testing::EndedBy(run.Wait(), SIGINT)) << run.output();
  ::close(feed);
  EXPECT_EQ(DirectoryListing(), (Names{"feed", "old.dxf"}));
  EXPECT_EQ(ReadFile("old.dxf"), "an earlier drawing");
}

// Failures with named files: the first trap's messages name the input, a
// report goes beside the output with the extension .err, an earlier
// drawing stays, and no point file or other file is left.
TEST(NamedFiles, FailuresReportBesideTheOutput) {
  struct Case {
    const char* name;
    std::string args;
    std::function<void()> setup;
    std::string shown;
    Names left;           // besides trip.dat and out/, in the folder
    Names left_in_out;    // in out/
    std::string report;   // the first line of out/trip.err, if one is written
  } cases[] = {
      {"missing input", "-i nofile.dat -o out/trip.dxf", [] {},
       "Error:  Input data file nofile.dat not found.", {}, {"trip.dxf"}, ""},
      {"input a directory", "-i sub -o out/trip.dxf", [] { fs::create_directory("sub"); },
       "Error:  Path and/or File access error (sub).", {"sub"}, {"trip.dxf"}, ""},
      {"first trap with report", "-i loop.dat -o out/trip.dxf",
       [] { fs::create_symlink("loop.dat", "loop.dat"); }, "Error:  Error Code:  76",
       {"loop.dat"}, {"trip.dxf", "trip.err"}, "Handler 1"},
      {"second trap", "-i empty.dat -o out/trip.dxf", [] { WriteFile("empty.dat", ""); },
       "Error file written.", {"empty.dat"}, {"trip.dxf", "trip.err"}, "Handler 2"},
      {"route block unended", "-o out/trip.dxf -i unended.dat",
       [] { WriteFile("unended.dat", "Route Data\r\nR  01 A\r\n"); }, "Error Code: 62",
       {"unended.dat"}, {"trip.dxf", "trip.err"}, "Handler 2"},
      {"output is the input", "-i trip.dat -o out/trip.dxf",
       [] {
         fs::remove("out/trip.dxf");
         fs::create_hard_link("trip.dat", "out/trip.dxf");
       },
       "Error Code: 75", {},
       {"trip.dxf", "trip.err"}, "Handler 2"},
      {"output links to the input", "-i out/../trip.dat -o out/trip.dxf",
       [] {
         fs::remove("out/trip.dxf");
         fs::create_symlink("../trip.dat", "out/trip.dxf");
       },
       "Error Code: 75", {}, {"trip.dxf", "trip.err"}, "Handler 2"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("trip.dat", kData);
    fs::create_directory("out");
    WriteFile("out/trip.dxf", "an earlier drawing");
    c.setup();
    const Outcome run = Wegplot(c.args);
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << c.name << "\n" << run.out;
    Names left = c.left;
    left.push_back("out");
    left.push_back("trip.dat");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(DirectoryListing(), left) << c.name;
    fs::current_path("out");
    EXPECT_EQ(DirectoryListing(), c.left_in_out) << c.name;
    fs::current_path("..");
    if (fs::is_regular_file("out/trip.dxf") && !fs::is_symlink("out/trip.dxf")) {
      EXPECT_EQ(ReadFile("out/trip.dxf"),
                c.name == std::string("output is the input") ? kData : "an earlier drawing")
          << c.name;
    }
    EXPECT_EQ(ReadFile("trip.dat"), kData) << c.name;
    if (!c.report.empty()) {
      EXPECT_EQ(ReadFile("out/trip.err").rfind(c.report + "\r\n", 0), 0u) << c.name;
    }
  }
}

}  // namespace
}  // namespace wegplot

namespace wegplot {
namespace {

// A dump whose second record is malformed: the second trap, and a report.
const std::string kBadData = "T  N36 00.000 W115 18.000 first\r\nT  N36 00.000 W115 18.000\r\n";

// Links planted where a run writes its report: a symbolic link (to a file,
// or to nowhere) and a hard link are replaced by the report, and what they
// led to is untouched and not created; for the fixed names as for -o.
TEST(NamedFiles, PlantedLinksAtTheReportAreReplaced) {
  struct Case {
    const char* name;
    const char* args;
    const char* data;    // the input's name
    const char* report;  // the report's name
    void (*plant)(const char* report);
  } cases[] = {
      {"symbolic link, -o", "-i bad.dat -o bad.dxf", "bad.dat", "bad.err",
       [](const char* r) { fs::create_symlink("victim", r); }},
      {"hard link, -o", "-i bad.dat -o bad.dxf", "bad.dat", "bad.err",
       [](const char* r) { fs::create_hard_link("victim", r); }},
      {"dangling link, -o", "-i bad.dat -o bad.dxf", "bad.dat", "bad.err",
       [](const char* r) { fs::create_symlink("sub/created", r); }},
      {"symbolic link, fixed names", "", "WEG.DAT", "WEGPLOT.ER$",
       [](const char* r) { fs::create_symlink("victim", r); }},
      {"hard link, fixed names", "", "WEG.DAT", "WEGPLOT.ER$",
       [](const char* r) { fs::create_hard_link("victim", r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    fs::create_directory("sub");
    WriteFile(c.data, kBadData);
    WriteFile("victim", "the victim's own bytes");
    c.plant(c.report);
    const Outcome run = Wegplot(c.args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(ReadFile("victim"), "the victim's own bytes");
    EXPECT_FALSE(fs::exists("sub/created"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.report)));
    EXPECT_EQ(ReadFile(c.report).substr(0, 26), "Handler 2\r\nError Code: 5 \r");
  }
}

// -o - writes the drawing to standard output, byte for byte the drawing of
// the file form, with the screen kept off it (no terminal here: nowhere)
// and no report or .prj beside anything; a failure's report goes to
// standard error. A drawing into a device has its report there too.
TEST(NamedFiles, StandardOutputAndDevicesHaveNoFilesBeside) {
  ScratchDir dir;
  WriteFile("trip.dat", kData);
  WriteFile("ride.gpx", Fixture("mixed_order.gpx"));
  for (const char* input : {"trip.dat", "ride.gpx"}) {
    SCOPED_TRACE(input);
    ASSERT_EQ(Wegplot(std::string("-i ") + input + " -o file.dxf units=km").status, 0);
    const Outcome piped = Shell(std::string("setsid ") + WEGPLOT_BINARY + " -i " + input +
                                " -o - units=km | cat > piped.dxf");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(ReadFile("piped.dxf"), ReadFile("file.dxf"));
  }
  EXPECT_EQ(DirectoryListing(), (Names{"file.dxf", "piped.dxf", "ride.gpx", "trip.dat"}));

  WriteFile("bad.dat", kBadData);
  fs::create_symlink("/dev/null", "dev.dxf");
  for (const char* output : {"-", "dev.dxf"}) {
    SCOPED_TRACE(output);
    const Outcome failed =
        Shell(std::string("setsid ") + WEGPLOT_BINARY + " -i bad.dat -o " + output + " > out.txt");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.substr(0, 26), "Handler 2\r\nError Code: 5 \r") << failed.err;
    EXPECT_FALSE(fs::exists("-.err"));
    EXPECT_FALSE(fs::exists("dev.err"));
    fs::remove("out.txt");
  }
  EXPECT_EQ(ReadFile("/dev/null"), "");
}

// -o naming a folder is a usage error that names it, found before the
// input is even opened (a missing one is not reported).
TEST(NamedFiles, AFolderAsTheOutputIsAUsageError) {
  ScratchDir dir;
  fs::create_directory("data");
  for (const char* output : {"data/", "data", "nodir/"}) {
    const Outcome run = Wegplot(std::string("-i missing.dat -o ") + output);
    EXPECT_EQ(run.status, 2) << output;
    EXPECT_EQ(run.err, std::string("wegplot: -o ") + output +
                           ": a folder; name the drawing's file in it\n"
                           "Try 'wegplot --help' for more information.\n");
  }
  EXPECT_EQ(DirectoryListing(), Names{"data"});
  EXPECT_TRUE(DirectoryListing("data").empty());
  // Nor may the drawing be named as its own .prj.
  const Outcome prj = Wegplot("-i missing.dat -o x.prj --crs=utm");
  EXPECT_EQ(prj.status, 2);
  EXPECT_EQ(prj.err.substr(0, prj.err.find('\n')),
            "wegplot: -o x.prj: with --crs the drawing's .prj would replace it");
  EXPECT_EQ(DirectoryListing(), Names{"data"});
}

// As another user, in a folder that takes no new file: the run stops with
// 75, says which output failed, and the earlier drawing stays as it was;
// a GPX input names the output as well, not itself.
TEST(NamedFiles, AFolderThatTakesNoNewFileNamesTheOutputAndKeepsTheDrawing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the case as another user";
  ScratchDir dir;
  ::chmod(".", 0755);
  WriteFile("trip.dat", kData);
  WriteFile("ride.gpx", Fixture("mixed_order.gpx"));
  fs::create_directory("locked");
  WriteFile("locked/trip.dxf", "earlier drawing");
  ::chmod("locked/trip.dxf", 0666);
  ::chmod("locked", 0555);
  const std::string as_nobody =
      "setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(WEGPLOT_BINARY);
  Outcome run = Shell(as_nobody + " -i trip.dat -o locked/trip.dxf");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error:  Path and/or File access error (locked/trip.dxf)."),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "wegplot: locked/trip.dxf: Path/File access error\n");
  // A GPX's point file is made there first too, before the GPX is read.
  run = Shell(as_nobody + " -i ride.gpx -o locked/trip.dxf");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "wegplot: locked/trip.dxf: Path/File access error\n");
  EXPECT_EQ(ReadFile("locked/trip.dxf"), "earlier drawing");
  EXPECT_EQ(DirectoryListing("locked"), Names{"trip.dxf"});

  // WEG.DXF leading there: pass 1 runs in a folder that takes files, and
  // the drawing's open stops the run with 75 and its report.
  ::chmod(".", 0777);
  WriteFile("WEG.DAT", kData);
  fs::create_symlink("locked/trip.dxf", "WEG.DXF");
  run = Shell(as_nobody);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("ERROR:  Error Code: 75"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile("WEGPLOT.ER$").substr(0, 27), "Handler 2\r\nError Code: 75 \r");
  EXPECT_EQ(ReadFile("locked/trip.dxf"), "earlier drawing");
  EXPECT_EQ(DirectoryListing("locked"), Names{"trip.dxf"});
}

// A second run on an output that another run holds waits for it, says so
// once, and then writes its drawing; the lock is gone afterwards.
TEST(NamedFiles, ASecondRunOnOneOutputWaitsAndSaysSoOnce) {
  ScratchDir dir;
  WriteFile("trip.dat", kData);
  const std::string expected = FixedDrawing(kData, "");
  std::optional<NameLock> held;
  held.emplace("./.trip.dxf.wegplot-lock", NameLock::Wait::kNo);
  testing::BackgroundRun run(std::string("exec ") + WEGPLOT_BINARY +
                             " -i trip.dat -o trip.dxf 2> err.txt > /dev/null");
  const std::string waiting = "wegplot: waiting for another wegplot run writing trip.dxf\n";
  EXPECT_TRUE(testing::WaitUntil([&] { return ReadFile("err.txt") == waiting; }));
  EXPECT_FALSE(fs::exists("trip.dxf"));
  held.reset();
  EXPECT_TRUE(testing::ExitedWith(run.Wait(), 0));
  EXPECT_EQ(ReadFile("err.txt"), waiting);
  EXPECT_EQ(ReadFile("trip.dxf"), expected);
  EXPECT_EQ(DirectoryListing(), (Names{"err.txt", "trip.dat", "trip.dxf"}));
}

}  // namespace
}  // namespace wegplot
