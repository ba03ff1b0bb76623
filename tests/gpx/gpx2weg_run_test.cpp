// gpx2weg as a whole, with what it writes read back by wegplot's own pass 1
// and point file.
#include "gpx/gpx2weg_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "input/pass1.h"
#include "input/point_file.h"
#include "support/background_run.h"
#include "support/project_version.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"
#include "textio/field_input.h"

namespace wegplot::gpx {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;
using Args = std::vector<std::string>;

struct RunResult {
  int status = -1;
  std::string out, err;
};

std::string Drain(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(fd);
  return text;
}

// Standard output and error go to memory files, so the folder holds only
// what the run itself leaves.
RunResult Gpx2Weg(const Args& args) {
  const int out = ::memfd_create("out", MFD_CLOEXEC);
  const int err = ::memfd_create("err", MFD_CLOEXEC);
  RunResult run;
  run.status = RunGpx2Weg(args, out, err);
  run.out = Drain(out);
  run.err = Drain(err);
  return run;
}

// Copies a fixture of tests/gpx into the current folder.
void Fixture(const std::string& name) {
  WriteFile(name, ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/tests/gpx/" + name));
}

std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A record of the point file as read back, its text kept.
struct ReadRecord {
  RecordKind kind;
  double latitude;
  double longitude;
  std::string text;  // the name (W, R) or the title
  float route_number;
};

// What wegplot's pass 1 makes of a WEG.DAT: its counts and the point file's
// records.
struct ReadBack {
  Counters counters;
  std::vector<ReadRecord> records;
};

// Pass 1 without a screen.
struct UnseenCounts final : CountObserver {
  void CountRose(Count, std::int64_t) override {}
};

ReadBack ReadBackThroughPass1(const std::string& data_file) {
  ReadBack back;
  Pass1State state;
  UnseenCounts counts;
  {
    InputFile in(data_file);
    OutputFile out(kPointFileName);
    RunPass1(in, out, state, counts);
    out.Close();
  }
  back.counters = state.counters;
  {
    InputFile points(kPointFileName);
    PointFileReader reader(points);
    while (!reader.AtEnd()) {
      const PointRecord& r = reader.Read();
      back.records.push_back({r.kind, r.latitude, r.longitude, std::string(r.text),
                              r.route_number});
    }
  }
  DeleteFile(kPointFileName);
  return back;
}

// A record as expected: the position as the GPX gives it.
struct Expected {
  RecordKind kind;
  std::string text;  // the name (W, R) or the title
  int number;        // Title
  double latitude, longitude;
};

constexpr auto kW = RecordKind::kWaypoint;
constexpr auto kR = RecordKind::kRouteWaypoint;
constexpr auto kT = RecordKind::kTrackPoint;
constexpr auto kTitle = RecordKind::kRouteHeader;

// Half a unit of the last minutes decimal, in degrees, and a hair for the
// reading's own rounding.
double Tolerance(int decimals) { return 0.5 * std::pow(10.0, -decimals) / 60 + 1e-12; }

void ExpectRecords(const std::vector<ReadRecord>& records, const std::vector<Expected>& expected,
                   int decimals = 3) {
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ReadRecord& got = records[i];
    const Expected& want = expected[i];
    SCOPED_TRACE("record " + std::to_string(i + 1) + " (" + want.text + ")");
    ASSERT_EQ(got.kind, want.kind);
    if (want.kind == kTitle) {
      EXPECT_EQ(got.text, want.text);
      EXPECT_EQ(got.route_number, want.number);
      continue;
    }
    if (want.kind != kT) {
      EXPECT_EQ(got.text, want.text);
    }
    EXPECT_NEAR(got.latitude, want.latitude, Tolerance(decimals));
    EXPECT_NEAR(got.longitude, want.longitude, Tolerance(decimals));
  }
}

struct Counts {
  std::int64_t waypoints, tracks, route_points, comments;
};

TEST(Gpx2WegRoundTrip, PassOneReadsBackPositionsNamesTitlesNumbersAndCounts) {
  struct Case {
    const char* fixture;
    std::string err;
    std::vector<Expected> records;
    Counts counts;  // comments: the source line and one before each track
    std::vector<std::string> lines;  // lines of WEG.DAT, without CR LF
  };
  const Case cases[] = {
      {"round_trip.gpx",
       "gpx2weg: WEG.DAT: 3 waypoints, 5 track points, 2 routes with 3 route points; "
       "0 points skipped\n",
       {
           {kW, "HARBOR", 0, 47.221, 8.812},
           {kW, "Opera", 0, -33.8567844, 151.2152967},
           {kW, "RIVER", 0, 40.25, -75.5},
           {kTitle, "LAKE LOOP", 3, 0, 0},
           {kR, "CHAPEL", 0, 47.2385, 8.846},
           {kR, "BRIDGE", 0, 47.229, 8.8725},
           {kTitle, "<No Title>", 2, 0, 0},
           {kR, "MILL", 0, 47.2125, 8.858},
           {kT, "", 0, 47.22886667, 8.86771667},
           {kT, "", 0, 47.23038333, 8.86751667},
           {kT, "", 0, 47.23151667, 8.86731667},
           {kT, "", 0, 47.2401, 8.8477},
           {kT, "", 0, 47.2411, 8.8431},
       },
       {3, 5, 3, 3},
       {"Converted from GPX: round_trip.gpx", "Track: Afternoon",
        "W  HARBOR N47 13.260 E008 48.720 ele 410 HARBOR Harbor point",
        "T  N47 13.732 E008 52.063 2026-06-14 08:00:00 ele 410.5"}},
      // Names with commas, quotes, CR and TAB and letters beyond ASCII, a
      // description with ", E  nd" inside the route block, a route without
      // a name, 0 and 180 degrees, carries at 59.9995' and values just
      // below zero.
      {"hostile.gpx",
       "gpx2weg: hostile.gpx:10: rtept skipped: lat is not a decimal number\n"
       "gpx2weg: hostile.gpx:18: trkpt skipped: lat is out of range\n"
       "gpx2weg: hostile.gpx:19: trkpt skipped: lat is missing\n"
       "gpx2weg: WEG.DAT: 4 waypoints, 2 track points, 3 routes with 2 route points; "
       "3 points skipped\n",
       {
           {kW, "Strass", 0, 0, 180},
           // The point file quotes a name that begins with a double quote
           // and makes the quote an apostrophe.
           {kW, "'Q,1", 0, -0.000001, -180},
           {kW, "?mega", 0, 10.999991666666667, -20.999991666666667},
           {kW, "", 0, -0.00001, -0.0000001},
           {kTitle, "<No Title>", 1, 0, 0},
           {kR, "P;1", 0, 1, 2},
           {kR, "'Q", 0, 3, 4},
           {kTitle, "Tour 'A'; B", 5, 0, 0},
           {kTitle, "Zurich; Bahnhof", 3, 0, 0},
           {kT, "", 0, 0, -180},
           {kT, "", 0, -90, 179.9999999},
       },
       {4, 2, 2, 2},
       {"W  ?mega  N11 00.000 W021 00.000 ?mega",
        "W  \"Q,1   N00 00.000 W180 00.000 \"Q,1 x, E  nd",
        "W         S00 00.001 E000 00.000 -",
        "W  P;1    N01 00.000 E002 00.000 P;1 x; E  nd",
        "T  S90 00.000 E180 00.000 -", "Track: Skirun"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    ScratchDir dir;
    Fixture(c.fixture);
    const RunResult run = Gpx2Weg({c.fixture});
    ASSERT_EQ(run.status, kExitSuccess) << run.err;
    EXPECT_EQ(run.err, c.err);
    const ReadBack back = ReadBackThroughPass1("WEG.DAT");
    ExpectRecords(back.records, c.records);
    EXPECT_EQ(back.counters.waypoints, c.counts.waypoints);
    EXPECT_EQ(back.counters.tracks, c.counts.tracks);
    EXPECT_EQ(back.counters.routes, c.counts.route_points);
    EXPECT_EQ(back.counters.comments, c.counts.comments);
    const std::string data = "\r\n" + ReadFile("WEG.DAT");
    for (const std::string& line : c.lines) {
      EXPECT_NE(data.find("\r\n" + line + "\r\n"), std::string::npos) << line;
    }
  }
}

TEST(Gpx2WegRoundTrip, RandomPositionsComeBackWithinHalfALastDigitAtEveryDecimals) {
  std::mt19937_64 random(42);
  std::string gpx = "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
  std::vector<std::pair<double, double>> positions;
  std::uniform_real_distribution<double> latitude(-90, 90), longitude(-180, 180);
  for (int i = 0; i < 500; ++i) {
    char text[96];
    const double lat = latitude(random), lon = longitude(random);
    std::snprintf(text, sizeof text, "<trkpt lat=\"%.9f\" lon=\"%.9f\"/>\n", lat, lon);
    gpx += text;
    double lat_back = 0, lon_back = 0;
    std::sscanf(text, "<trkpt lat=\"%lf\" lon=\"%lf\"", &lat_back, &lon_back);
    positions.emplace_back(lat_back, lon_back);
  }
  gpx += "</trkseg></trk></gpx>\n";
  for (int decimals = 3; decimals <= 6; ++decimals) {
    ScratchDir dir;
    WriteFile("random.gpx", gpx);
    const RunResult run = Gpx2Weg({"--decimals", std::to_string(decimals), "random.gpx"});
    ASSERT_EQ(run.status, kExitSuccess) << run.err;
    std::vector<Expected> expected;
    for (const auto& [lat, lon] : positions) expected.push_back({kT, "", 0, lat, lon});
    ExpectRecords(ReadBackThroughPass1("WEG.DAT").records, expected, decimals);
  }
}

TEST(Gpx2WegOrder, EveryKindOfAllInputsTogetherInFileOrder) {
  ScratchDir dir;
  Fixture("mixed_order.gpx");
  Fixture("round_trip.gpx");
  ASSERT_EQ(Gpx2Weg({"-o", "mixed.dat", "mixed_order.gpx"}).status, kExitSuccess);
  ExpectRecords(ReadBackThroughPass1("mixed.dat").records, {
                                                               {kW, "W1", 0, 2, 2},
                                                               {kW, "W2", 0, 5, 5},
                                                               {kTitle, "R1", 1, 0, 0},
                                                               {kR, "P1", 0, 3, 3},
                                                               {kT, "", 0, 1, 1},
                                                               {kT, "", 0, 4, 4},
                                                           });

  ASSERT_EQ(Gpx2Weg({"round_trip.gpx", "mixed_order.gpx"}).status, kExitSuccess);
  const ReadBack back = ReadBackThroughPass1("WEG.DAT");
  std::string kinds;
  for (const ReadRecord& r : back.records) {
    kinds += r.kind == kW ? 'W' : r.kind == kR ? 'R' : r.kind == kT ? 'T' : '#';
    if (r.kind == kTitle) kinds += std::to_string(static_cast<int>(r.route_number));
  }
  EXPECT_EQ(kinds, "WWWWW#3RR#2R#3RTTTTTTT");
  const std::string data = ReadFile("WEG.DAT");
  EXPECT_EQ(data.substr(0, data.find("Converted from GPX: mixed_order.gpx\r\n")),
            "Converted from GPX: round_trip.gpx\r\n");
  EXPECT_LT(data.find("Track: Afternoon"), data.find("Track: T1"));
}

TEST(Gpx2WegSafety, AFailureLeavesAnExistingWegDatUntouchedAndNoTemporaryFile) {
  struct Case {
    Args args;
    std::string err;
  };
  const Case cases[] = {
      {{"--force", "malformed.gpx"}, "gpx2weg: malformed.gpx:4:41: mismatched tag\n"},
      {{"malformed.gpx"}, "gpx2weg: WEG.DAT: file exists; use --force to replace it\n"},
      {{"--force", "round_trip.gpx", "missing.gpx"},
       "gpx2weg: missing.gpx: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Fixture("malformed.gpx");
    Fixture("round_trip.gpx");
    WriteFile("WEG.DAT", "irreplaceable receiver dump\r\n");
    const std::set<std::string> before = Names();
    const RunResult run = Gpx2Weg(c.args);
    EXPECT_EQ(run.status, kExitFailure) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile("WEG.DAT"), "irreplaceable receiver dump\r\n") << c.err;
    EXPECT_EQ(Names(), before) << c.err;
  }
  ScratchDir dir;
  Fixture("malformed.gpx");
  EXPECT_EQ(Gpx2Weg({"malformed.gpx"}).status, kExitFailure);
  EXPECT_EQ(Gpx2Weg({"-o", "-", "malformed.gpx"}).out, "");
  EXPECT_EQ(Names(), std::set<std::string>{"malformed.gpx"}) << "no WEG.DAT created";
}

TEST(Gpx2WegSafety, ReplacesOnlyWithForceAndWritesWhereAsked) {
  ScratchDir dir;
  Fixture("mixed_order.gpx");
  WriteFile("WEG.DAT", "old\r\n");
  const RunResult forced = Gpx2Weg({"--force", "mixed_order.gpx"});
  EXPECT_EQ(forced.status, kExitSuccess);
  const std::string data = ReadFile("WEG.DAT");
  EXPECT_EQ(data.substr(0, 36), "Converted from GPX: mixed_order.gpx\r");

  const RunResult to_stdout = Gpx2Weg({"-o", "-", "mixed_order.gpx"});
  EXPECT_EQ(to_stdout.status, kExitSuccess);
  EXPECT_EQ(to_stdout.out, data);
  EXPECT_NE(to_stdout.err.find("gpx2weg: standard output: 2 waypoints"), std::string::npos);

  fs::create_directory("sub");
  EXPECT_EQ(Gpx2Weg({"--output=sub/ride.dat", "mixed_order.gpx"}).status, kExitSuccess);
  EXPECT_EQ(ReadFile("sub/ride.dat"), data);
  const RunResult missing_folder = Gpx2Weg({"-o", "nowhere/x.dat", "mixed_order.gpx"});
  EXPECT_EQ(missing_folder.status, kExitFailure);
  EXPECT_EQ(missing_folder.err, "gpx2weg: nowhere/x.dat: No such file or directory\n");
}

// An output that is one of the inputs, by its own name, another path, a
// symbolic or a hard link, is a usage error even with --force: the input
// stays as it was and nothing else is made.
TEST(Gpx2WegSafety, AnOutputThatIsAnInputIsRefused) {
  ScratchDir dir;
  Fixture("mixed_order.gpx");
  Fixture("round_trip.gpx");
  const std::string input = ReadFile("mixed_order.gpx");
  fs::create_symlink("mixed_order.gpx", "link.gpx");
  fs::create_hard_link("mixed_order.gpx", "hard.gpx");
  fs::create_directory("sub");
  fs::create_symlink("../mixed_order.gpx", "sub/up.dat");
  const std::set<std::string> names = Names();
  struct Case {
    Args args;
    std::string message;
  };
  const Case cases[] = {
      {{"mixed_order.gpx", "-fo", "mixed_order.gpx"},
       "mixed_order.gpx: the output is the input mixed_order.gpx"},
      {{"mixed_order.gpx", "-fo", "./mixed_order.gpx"},
       "./mixed_order.gpx: the output is the input mixed_order.gpx"},
      {{"link.gpx", "--force", "-o", "mixed_order.gpx"},
       "mixed_order.gpx: the output is the input link.gpx"},
      {{"mixed_order.gpx", "-fo", "hard.gpx"}, "hard.gpx: the output is the input mixed_order.gpx"},
      {{"round_trip.gpx", "link.gpx", "-fo", "sub/up.dat"},
       "sub/up.dat: the output is the input link.gpx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult run = Gpx2Weg(c.args);
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_EQ(run.err, "gpx2weg: " + c.message + "\nTry 'gpx2weg --help' for more information.\n");
    EXPECT_EQ(ReadFile("mixed_order.gpx"), input);
    EXPECT_EQ(Names(), names);
  }
}

// A pipe or device named by -o is written into, not replaced: renaming the
// finished file over it would turn the node into a regular file (as root,
// "-o /dev/null --force" would have replaced /dev/null itself). No --force
// is needed, as nothing is replaced.
TEST(Gpx2WegSafety, APipeOrDeviceAsTheOutputIsWrittenIntoNotReplaced) {
  ScratchDir dir;
  Fixture("mixed_order.gpx");
  ASSERT_EQ(Gpx2Weg({"-o", "-", "mixed_order.gpx"}).status, kExitSuccess);
  const std::string expected = Gpx2Weg({"-o", "-", "mixed_order.gpx"}).out;
  ASSERT_EQ(::mkfifo("out.fifo", 0600), 0);
  std::string received;
  std::atomic<bool> read_all{false};
  std::thread reader([&] {
    std::ifstream in("out.fifo", std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    read_all = true;
  });
  const RunResult run = Gpx2Weg({"-o", "out.fifo", "mixed_order.gpx"});
  // Should the run never have written into the pipe, a writer of our own
  // (O_RDWR never blocks) lets the reader end instead of waiting for ever.
  while (!read_all) {
    const int unblock = ::open("out.fifo", O_RDWR);
    if (unblock >= 0) ::close(unblock);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(received, expected);
  EXPECT_TRUE(fs::is_fifo("out.fifo"));
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator("."), fs::directory_iterator()).size(), 2u);
}

// A GPX file of one track of `points` points.
std::string LargeTrack(int points) {
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>LONG</name><trkseg>\n";
  for (int i = 0; i < points; ++i) {
    gpx += "<trkpt lat=\"47." + std::to_string(100000 + i % 800000) + "\" lon=\"8." +
           std::to_string(200000 + i % 700000) + "\"/>\n";
  }
  return gpx + "</trkseg></trk></gpx>\n";
}

// Without /proc/self/fd (a mount namespace of its own, as root) the finished
// WEG.DAT is copied into a named temporary file (WEG.DAT.XXXXXX) and
// renamed. SIGINT, SIGTERM or SIGHUP while it is copied removes that file
// and ends the process by the signal; an existing WEG.DAT stays as it was.
TEST(Gpx2WegSafety, AnInterruptOnTheNamedTemporaryPathLeavesNothing) {
  if (::geteuid() != 0) {
    REQUIRE_TOOL(false, "root, to hide /proc/self/fd");
  }
  const std::string gpx = LargeTrack(300000);
  struct Case {
    int signal_number;
    bool existing;
  } cases[] = {{SIGINT, false}, {SIGTERM, true}, {SIGHUP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal_number);
    ScratchDir dir;
    WriteFile("big.gpx", gpx);
    if (c.existing) WriteFile("WEG.DAT", "irreplaceable receiver dump\r\n");
    const std::set<std::string> before = Names();
    std::optional<testing::BackgroundRun> run;
    const bool stopped = testing::StartStoppedWhen(
        run, std::string("exec ") + GPX2WEG_BINARY + " --force big.gpx",
        testing::HideDescriptorLinks,
        [](pid_t) {
          for (const std::string& name : Names()) {
            if (name.starts_with("WEG.DAT.") && fs::file_size(name) > 0) return true;
          }
          return false;
        },
        [&] {
          for (const std::string& name : Names()) {
            if (name != "big.gpx") fs::remove(name);
          }
          if (c.existing) WriteFile("WEG.DAT", "irreplaceable receiver dump\r\n");
        });
    ASSERT_TRUE(stopped) << "the copy was never caught";
    ::kill(run->pid(), c.signal_number);
    ::kill(run->pid(), SIGCONT);
    EXPECT_TRUE(testing::EndedBy(run->Wait(), c.signal_number)) << run->output();
    EXPECT_EQ(Names(), before);
    if (c.existing) {
      EXPECT_EQ(ReadFile("WEG.DAT"), "irreplaceable receiver dump\r\n");
    }
  }
}

// A file-size limit (ulimit -f) is a failing write, not a death by SIGXFSZ:
// exit status 1 with the reason, and no file left.
TEST(Gpx2WegSafety, AFileSizeLimitFailsTheRunWithItsReason) {
  ScratchDir dir;
  WriteFile("big.gpx", LargeTrack(20000));
  testing::BackgroundRun run(std::string("exec ") + GPX2WEG_BINARY + " big.gpx", [] {
    rlimit size{100000, 100000};
    return ::setrlimit(RLIMIT_FSIZE, &size) == 0;
  });
  EXPECT_TRUE(testing::ExitedWith(run.Wait(), kExitFailure));
  EXPECT_NE(run.output().find("File too large"), std::string::npos) << run.output();
  EXPECT_EQ(Names(), std::set<std::string>{"big.gpx"});
}

TEST(Gpx2WegCommandLine, UsageHelpVersionAndATrackBeyondTheInputs) {
  ScratchDir dir;
  const RunResult usage = Gpx2Weg({"--decimals", "9", "x.gpx"});
  EXPECT_EQ(usage.status, kExitUsage);
  EXPECT_EQ(usage.err,
            "gpx2weg: --decimals must be 3 to 6, not '9'\n"
            "Try 'gpx2weg --help' for more information.\n");
  EXPECT_EQ(Gpx2Weg({}).status, kExitUsage);
  const RunResult help = Gpx2Weg({"--help"});
  EXPECT_EQ(help.status, kExitSuccess);
  EXPECT_EQ(help.out.substr(0, 40), "Usage: gpx2weg [OPTION]... FILE.gpx...\nC");
  EXPECT_EQ(Gpx2Weg({"--version"}).out, "gpx2weg (WEGPLOT) " + wegplot::testing::ProjectVersion() + "\n");
  EXPECT_TRUE(Names().empty());

  // Only the inputs tell that --track goes beyond them, yet it is a usage
  // error all the same, found before a byte is written: an existing output
  // stays, with --force too, and standard output gets nothing.
  Fixture("round_trip.gpx");
  WriteFile("WEG.DAT", "irreplaceable receiver dump\r\n");
  for (const Args& args : {Args{"--track=3", "--force", "round_trip.gpx"},
                           Args{"--track=3", "-o", "-", "round_trip.gpx"}}) {
    const RunResult beyond = Gpx2Weg(args);
    EXPECT_EQ(beyond.status, kExitUsage);
    EXPECT_EQ(beyond.out, "");
    EXPECT_EQ(beyond.err,
              "gpx2weg: --track 3: the inputs hold only 2 tracks\n"
              "Try 'gpx2weg --help' for more information.\n");
  }
  EXPECT_EQ(ReadFile("WEG.DAT"), "irreplaceable receiver dump\r\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"WEG.DAT", "round_trip.gpx"}));
  EXPECT_EQ(Gpx2Weg({"--track=2", "--force", "round_trip.gpx"}).status, kExitSuccess);
}

}  // namespace
}  // namespace wegplot::gpx
