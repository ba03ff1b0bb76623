// Whole runs on hostile WEG.DAT files, generated here: counts past 16 bits,
// lines at the length limit, a route block of 100,000 fields, files with
// nothing before the end of their data, NULs and UTF-16, every hemisphere
// letter, a file that ends inside a quoted field, and /dev/null in place of
// the run's files. Each case states what the run gives: exit status, screen,
// files left, report and drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "platform/console.h"
#include "support/sample_weg_dat.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

namespace wegplot {
namespace {

namespace fs = std::filesystem;
using testing::DirectoryListing;
using testing::ReadFile;
using testing::ReportOf;
using testing::RunIn;
using testing::RunOutcome;
using testing::ScratchDir;
using testing::TrimmedRow;
using testing::WriteFile;

constexpr const char* kPoints = "WEGPLOT.$$$";
constexpr const char* kReport = "WEGPLOT.ER$";
constexpr const char* kCompleted = "              Writing output file (WEG.DXF)... completed!";
// The longest line or field a read holds.
constexpr std::size_t kLongest = 32767;
// One past what a 16-bit count holds without wrapping twice.
constexpr std::int64_t kMany = 65537;

// The count cell of a row (column 22 on): " 65537", or "" before the first
// record of its kind.
std::string CountOn(const Console& console, int row) {
  std::string cell = console.RowText(row).substr(21, 18);
  cell.erase(cell.find_last_not_of(' ') + 1);
  return cell;
}

// The screen of the second trap after the report was written.
void ExpectSecondTrapScreen(const Console& console, int code, std::string_view record_line) {
  EXPECT_EQ(TrimmedRow(console, 5), "    ERROR:  Error Code: " + std::to_string(code));
  EXPECT_EQ(TrimmedRow(console, 10), record_line);
  EXPECT_EQ(TrimmedRow(console, 12), "Error file written.");
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 1);
}

// One entity of WEG.DXF: its name, its layer (route layers, "ROUTE-n",
// kept whole) and its other groups as code/value pairs.
struct Entity {
  std::string_view name;
  std::string_view layer;
  std::vector<std::pair<std::string_view, std::string_view>> groups;

  std::string_view Value(std::string_view code) const {
    for (const auto& [c, value] : groups) {
      if (c == code) return value;
    }
    return "(none)";
  }
};

// WEG.DXF read whole, and its entities between the 28 header lines and the
// closing 0/ENDSEC/0/EOF, which must be there. The entities view the bytes.
struct Drawing {
  explicit Drawing(const char* name) : bytes(ReadFile(name)) {
    std::vector<std::string_view> lines;
    std::string_view rest(bytes);
    for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos;
         rest.remove_prefix(end + 2)) {
      lines.push_back(rest.substr(0, end));
    }
    EXPECT_TRUE(rest.empty());
    EXPECT_GE(lines.size(), 32u);
    EXPECT_EQ(lines.size() % 2, 0u);
    if (lines.size() < 32 || lines.size() % 2 != 0) return;
    const std::size_t end = lines.size() - 4;
    EXPECT_EQ(lines[end + 1], "ENDSEC");
    EXPECT_EQ(lines[end + 3], "EOF");
    for (std::size_t i = 28; i < end; i += 2) {
      if (lines[i] == "0") {
        entities.push_back({lines[i + 1], "", {}});
      } else if (lines[i] == "8" && !entities.empty()) {
        entities.back().layer = lines[i + 1];
      } else if (!entities.empty()) {
        entities.back().groups.emplace_back(lines[i], lines[i + 1]);
      }
    }
  }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  const std::string bytes;
  std::vector<Entity> entities;
};

// How many entities of each kind, "CIRCLE ROUTE" for any route layer.
std::map<std::string, std::int64_t> Tally(const std::vector<Entity>& entities) {
  std::map<std::string, std::int64_t> tally;
  for (const Entity& e : entities) {
    const std::string_view layer = e.layer.starts_with("ROUTE-") ? "ROUTE" : e.layer;
    ++tally[std::string(e.name) + " " + std::string(layer)];
  }
  return tally;
}

using TallyMap = std::map<std::string, std::int64_t>;

// --- Counts past 16 bits -------------------------------------------------

// 65,537 records of every kind: comments, waypoints, track points (with and
// without the prefix), route headers and route waypoints. No count wraps:
// the screen shows 65537 for each, the 65,537th track point and route
// waypoint still get their lines, and every record is drawn.
TEST(HostileInputs, MoreThan65536RecordsOfEachKindAreAllCountedAndDrawn) {
  std::string data;
  data.reserve(8 << 20);
  for (std::int64_t i = 0; i < kMany; ++i) data += "c\r\n";
  for (std::int64_t i = 0; i < kMany; ++i) data += "W  CAMP   N36 06.000 W115 09.000 x\r\n";
  for (std::int64_t i = 0; i < kMany; ++i) {
    data += i % 2 ? "N36 00.000 W115 18.000 x\r\n" : "T  N36 12.000 W115 00.000 x\r\n";
  }
  data += "Route Data\r\n";
  for (std::int64_t i = 0; i < kMany; ++i) {
    const std::int64_t number = i % 99 + 1;
    data += "R  " + std::string(number < 10 ? "0" : "") + std::to_string(number) + " LOOP\r\n";
    data += "W  START  N36 00.000 W115 18.000 x\r\n";
  }
  data += "E  END\r\n";
  ScratchDir dir;
  WriteFile("WEG.DAT", data);
  const RunOutcome run = RunIn("");
  EXPECT_EQ(run.status, kStatusDrawingWritten);
  for (int row : {7, 9, 11, 13}) EXPECT_EQ(CountOn(run.screen(), row), " 65537") << row;
  EXPECT_EQ(TrimmedRow(run.screen(), 17), kCompleted);
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", "WEG.DXF"}));
  const Drawing drawing("WEG.DXF");
  const std::vector<Entity>& entities = drawing.entities;
  EXPECT_EQ(Tally(entities), (TallyMap{{"POINT WAYPOINT", kMany},
                                       {"TEXT WAYPOINT", kMany},
                                       {"CIRCLE WAYPOINT", kMany},
                                       {"POINT TRACK", kMany},
                                       {"LINE TRACK", kMany - 1},
                                       {"TEXT ROUTE", 2 * kMany},
                                       {"CIRCLE ROUTE", kMany},
                                       {"LINE ROUTE", kMany - 1}}));
  // The last route: the 65,537th header, number 65536 % 99 + 1, its title,
  // circle, label and line.
  ASSERT_GE(entities.size(), 4u);
  const Entity& title = entities[entities.size() - 4];
  EXPECT_EQ(title.layer, "ROUTE-98");
  EXPECT_EQ(title.Value("1"), "ROUTE: LOOP");
  EXPECT_EQ(entities.back().layer, "ROUTE-98");
}

// The error report writes the counts reached, past 16 bits too.
TEST(HostileInputs, CountsPast65536ReachTheErrorReport) {
  std::string data;
  data.reserve(6 << 20);
  for (std::int64_t i = 0; i < kMany; ++i) {
    data += "c\r\nW  CAMP   N36 06.000 W115 09.000 x\r\nN36 00.000 W115 18.000 x\r\n";
  }
  data += "Route Data\r\n";  // no end marker: the next read runs past the end
  ScratchDir dir;
  WriteFile("WEG.DAT", data);
  const RunOutcome run = RunIn("");
  EXPECT_EQ(run.status, kStatusFailed);
  EXPECT_EQ(ReadFile(kReport), ReportOf(62, "Route Data", kMany, kMany, kMany));
  const std::string points = ReadFile(kPoints);
  EXPECT_EQ(points.size(), kMany * (std::string_view("W, 36.1 ,-115.15 ,CAMP\r\n").size() +
                                    std::string_view("T, 36 ,-115.3 \r\n").size()));
  EXPECT_FALSE(fs::exists("WEG.DXF"));
  ExpectSecondTrapScreen(run.screen(), 62, "Route Data");
}

// --- Lines at the length limit ---------------------------------------------

// `text` followed by 'x's up to `length` characters, the last one 'Z'.
std::string FilledTo(std::string_view text, std::size_t length) {
  std::string line(text);
  line.resize(length - 1, 'x');
  return line + "Z";
}

// A line or field of 32767 characters is held, one of 32768 fails with 5
// (the report keeps the line read before it); a line that begins with N
// gets "T  " put in front of it, which a line of 32765 does not leave room
// for. NULs are dropped before they count.
TEST(HostileInputs, LinesAndFieldsAtTheLengthLimit) {
  const std::string track = FilledTo("T  N36 12.000 W115 18.000 ", kLongest);
  const std::string unprefixed_fits = FilledTo("N36 12.000 W115 18.000 ", kLongest - 3);
  const std::string unprefixed_too_long = FilledTo("N36 12.000 W115 18.000 ", kLongest - 2);
  const std::string route_waypoint = FilledTo("W  P      N01 00.000 E001 00.000 ", kLongest);
  std::string track_with_nuls;
  for (std::size_t i = 0; i < track.size(); ++i) {
    track_with_nuls += track[i];
    if (i % 30 == 0) track_with_nuls += '\0';
  }
  struct Case {
    const char* name;
    std::string data;
    int status;
    int row;            // the count's row when drawn
    std::string report;  // when failed
  };
  const Case cases[] = {
      {"a track line of 32767", track + "\r\n", kStatusDrawingWritten, 11, ""},
      {"a track line of 32767 and NULs", track_with_nuls + "\r\n", kStatusDrawingWritten, 11, ""},
      {"a track line of 32768", "first\r\n" + track + "x\r\n", kStatusFailed, 0,
       ReportOf(5, "first", 0, 0, 1)},
      {"an unprefixed track line of 32764", unprefixed_fits, kStatusDrawingWritten, 11, ""},
      {"an unprefixed track line of 32765", unprefixed_too_long, kStatusFailed, 0,
       ReportOf(5, unprefixed_too_long, 0, 0, 0)},
      {"a route waypoint field of 32767",
       "Route Data\r\nR  01 A\r\n" + route_waypoint + ",E  END\r\n", kStatusDrawingWritten, 13,
       ""},
      {"a route block field of 32768",
       "Route Data\r\nR  01 A\r\n" + route_waypoint + "x,E  END\r\n", kStatusFailed, 0,
       ReportOf(5, "R  01 A", 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile("WEG.DAT", c.data);
    const RunOutcome run = RunIn("");
    EXPECT_EQ(run.status, c.status);
    if (c.status == kStatusDrawingWritten) {
      EXPECT_EQ(CountOn(run.screen(), c.row), " 1");
      EXPECT_EQ(TrimmedRow(run.screen(), 17), kCompleted);
      EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", "WEG.DXF"}));
      continue;
    }
    EXPECT_EQ(ReadFile(kReport), c.report);
    EXPECT_TRUE(TrimmedRow(run.screen(), 12).starts_with("Error file written."));
    EXPECT_EQ(run.screen().row(), 24);
    EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", kPoints, kReport}));
  }
}

// The unprefixed line of 32765 on the second trap's screen (its report is
// in the table above): the line shown from row 10 scrolls the screen, and
// its last 45 characters (32765 = 409 rows of 80 and 45) end on row 24,
// above the blank row 25.
TEST(HostileInputs, APrefixedLineOf32765FailsWith5UnderTheSecondTrap) {
  const std::string line = FilledTo("N36 12.000 W115 18.000 ", kLongest - 2);
  ScratchDir dir;
  WriteFile("WEG.DAT", line + "\r\n");
  const RunOutcome run = RunIn("");
  EXPECT_EQ(run.status, kStatusFailed);
  EXPECT_EQ(TrimmedRow(run.screen(), 24), line.substr(line.size() - 45));
  EXPECT_EQ(TrimmedRow(run.screen(), 25), "");
  // Row 12 holds the segment 12 rows above row 24's, behind the message.
  const std::size_t row_12 = line.size() - 45 - 12 * 80;
  EXPECT_EQ(TrimmedRow(run.screen(), 12), "Error file written." + line.substr(row_12 + 19, 61));
  EXPECT_EQ(run.screen().bells(), 1);
  EXPECT_EQ(run.screen().row(), 24);
}

// --- A route block of 100,000 fields ---------------------------------------

// One line of 100,000 comma-separated fields, far longer than a line may
// be: a header, 99,998 route waypoints and the end marker. Each field is
// read on its own, so the line's length does not matter.
TEST(HostileInputs, ARouteBlockOf100000FieldsOnOneLine) {
  constexpr std::int64_t kFields = 100000;
  constexpr std::int64_t kWaypoints = kFields - 2;
  std::string data = "Route Data\r\nR  01 LONG";
  data.reserve(4 << 20);
  for (std::int64_t i = 0; i < kWaypoints; ++i) {
    data += ",W  P";
    data += std::to_string(10000 + i % 90000);
    data += " N01 ";
    data += std::to_string(10 + i % 50);
    data += ".000 E001 00.000 x";
  }
  data += ",E  END\r\n";
  ScratchDir dir;
  WriteFile("WEG.DAT", data);
  const RunOutcome run = RunIn("");
  EXPECT_EQ(run.status, kStatusDrawingWritten);
  EXPECT_EQ(CountOn(run.screen(), 13), " 99998");
  for (int row : {7, 9, 11}) EXPECT_EQ(CountOn(run.screen(), row), "") << row;
  const Drawing drawing("WEG.DXF");
  const std::vector<Entity>& entities = drawing.entities;
  EXPECT_EQ(Tally(entities), (TallyMap{{"TEXT ROUTE", kWaypoints + 1},
                                       {"CIRCLE ROUTE", kWaypoints},
                                       {"LINE ROUTE", kWaypoints - 1}}));
  ASSERT_GE(entities.size(), 3u);
  EXPECT_EQ(entities[entities.size() - 2].Value("1"), "P" + std::to_string(10000 + 99997 % 90000));
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", "WEG.DXF"}));
}

// --- Nothing before the end of the data ------------------------------------

// A WEG.DAT whose data ends before its first character (a Ctrl-Z first, a
// byte order mark and then a Ctrl-Z, /dev/null): the first read fails with
// 62 under the second trap, and the empty point file stays. NULs alone are
// different: they are dropped from a line that the end of the data ends,
// so they make one empty comment line and there is no valid data.
TEST(HostileInputs, NothingBeforeTheEndOfTheData) {
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"one Ctrl-Z", [] { WriteFile("WEG.DAT", "\x1a"); }},
      {"100,000 Ctrl-Zs", [] { WriteFile("WEG.DAT", std::string(100000, '\x1a')); }},
      {"Ctrl-Z before data", [] { WriteFile("WEG.DAT", "\x1aT  N36 12.000 W115 18.000 x\r\n"); }},
      {"byte order mark, Ctrl-Z", [] { WriteFile("WEG.DAT", "\xEF\xBB\xBF\x1a"); }},
      {"byte order mark alone", [] { WriteFile("WEG.DAT", "\xEF\xBB\xBF"); }},
      {"a link to /dev/null", [] { fs::create_symlink("/dev/null", "WEG.DAT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    c.make();
    const RunOutcome run = RunIn("");
    EXPECT_EQ(run.status, kStatusFailed);
    EXPECT_EQ(ReadFile(kReport), ReportOf(62, "", 0, 0, 0));
    EXPECT_EQ(ReadFile(kPoints), "");
    ExpectSecondTrapScreen(run.screen(), 62, "");
    EXPECT_EQ(run.screen().bells(), 1);
    EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", kPoints, kReport}));
  }
  ScratchDir dir;
  WriteFile("WEG.DAT", std::string(1 << 20, '\0'));
  const RunOutcome run = RunIn("");
  EXPECT_EQ(run.status, kStatusNoValidData);
  EXPECT_EQ(CountOn(run.screen(), 7), " 1");
  EXPECT_EQ(TrimmedRow(run.screen(), 17), "No valid data present - processing halted.");
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", kPoints}));
}

// --- NULs everywhere and UTF-16 ------------------------------------------

using testing::kSampleWegDat;
constexpr const char* kFixture = kSampleWegDat;

// Every byte of `text` with `before` in front of it and `after` behind it.
std::string Spread(std::string_view text, std::string_view before, std::string_view after) {
  std::string out;
  for (char c : text) {
    out += before;
    out += c;
    out += after;
  }
  return out;
}

std::string WithoutCr(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

// NULs are dropped wherever they stand, so the drawing is the fixture's.
// A LF whose byte before it is a NUL reads as CR LF, so "CR NUL LF" ends a
// line and then an empty one: one more comment per line end outside the
// route block (inside it, an empty field is passed over), and a last NUL
// after the last line end is one more empty line.
TEST(HostileInputs, NulsEverywhereAndUtf16GiveTheSameDrawing) {
  using namespace std::string_literals;
  std::string reference;
  {
    ScratchDir dir;
    WriteFile("WEG.DAT", kFixture);
    const RunOutcome run = RunIn("units=km");
    ASSERT_EQ(run.status, kStatusDrawingWritten);
    EXPECT_EQ(CountOn(run.screen(), 7), " 1");
    reference = ReadFile("WEG.DXF");
  }
  std::string nuls_inside_lines;
  for (std::string_view rest = kFixture; !rest.empty();) {
    const std::size_t end = rest.find("\r\n");
    nuls_inside_lines += Spread(rest.substr(0, end), "\0"s, "") + "\r\n";
    rest.remove_prefix(end + 2);
  }
  struct Case {
    const char* name;
    std::string data;
    const char* comments;
  };
  const Case cases[] = {
      {"NULs inside the lines", nuls_inside_lines, " 1"},
      {"a million NULs first", std::string(1 << 20, '\0') + kFixture, " 1"},
      {"two NULs before every byte and at the end", Spread(kFixture, "\0\0"s, "") + "\0\0"s, " 7"},
      {"UTF-16LE", "\xFF\xFE" + Spread(kFixture, "", "\0"s), " 7"},
      {"UTF-16BE", "\xFE\xFF" + Spread(kFixture, "\0"s, ""), " 6"},
      {"UTF-16LE with LF line ends", "\xFF\xFE" + Spread(WithoutCr(kFixture), "", "\0"s), " 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile("WEG.DAT", c.data);
    const RunOutcome run = RunIn("units=km");
    EXPECT_EQ(run.status, kStatusDrawingWritten);
    EXPECT_EQ(CountOn(run.screen(), 7), c.comments);
    EXPECT_EQ(CountOn(run.screen(), 9), " 1");
    EXPECT_EQ(CountOn(run.screen(), 11), " 2");
    EXPECT_EQ(CountOn(run.screen(), 13), " 2");
    EXPECT_EQ(ReadFile("WEG.DXF"), reference);
    EXPECT_EQ(ReadFile("WEG.DAT"), c.data);
  }
}

// --- Every record kind with every hemisphere letter --------------------------

// Positions at 10 degrees north or south and 20 degrees east or west: the
// extents run from -10 to 10 and -20 to 20, so a point drawn at X 0 is
// west, at Y 0 south, and every east (north) point shares one positive X
// (Y). Only a capital S or W negates: s, w and a blank leave the value
// positive. A line that begins with a small s is a comment.
TEST(HostileInputs, EveryRecordKindWithEveryHemisphereLetter) {
  const char* const corners[] = {"N10 00.000 E020 00.000", "N10 00.000 W020 00.000",
                                 "S10 00.000 E020 00.000", "S10 00.000 W020 00.000",
                                 "s10 00.000 w020 00.000", "n10 00.000 e020 00.000"};
  const char* const expected[] = {"NE", "NW", "SE", "SW", "NE", "NE"};
  std::string data;
  for (const char* c : corners) data += "T  " + std::string(c) + " x\r\n";
  for (const char* c : corners) data += std::string(c) + " x\r\n";  // s and n: comments
  std::string waypoints;
  for (std::size_t i = 0; i < std::size(corners); ++i) {
    waypoints += "W  " + std::string(expected[i]) + std::to_string(i) + "    " + corners[i] +
                 " x\r\n";
  }
  waypoints += "W  BLANK   10 00.000 w020 00.000 x\r\n";
  data += waypoints + "Route Data\r\nR  01 CORNERS\r\n" + waypoints + "E  END\r\n";

  ScratchDir dir;
  WriteFile("WEG.DAT", data);
  const RunOutcome run = RunIn("line=off");
  EXPECT_EQ(run.status, kStatusDrawingWritten);
  EXPECT_EQ(CountOn(run.screen(), 7), " 2");
  EXPECT_EQ(CountOn(run.screen(), 9), " 7");
  EXPECT_EQ(CountOn(run.screen(), 11), " 10");
  EXPECT_EQ(CountOn(run.screen(), 13), " 7");

  // Each point as the corner it is drawn at: the marks of the track, and
  // the labels of the waypoints and the route waypoints.
  const Drawing drawing("WEG.DXF");
  const std::vector<Entity>& entities = drawing.entities;
  std::string_view east_x;
  std::string_view north_y;
  auto corner_of = [&](const Entity& e) {
    const std::string_view x = e.Value("10");
    const std::string_view y = e.Value("20");
    if (x != " 0 ") {
      if (east_x.empty()) east_x = x;
      EXPECT_EQ(x, east_x);
    }
    if (y != " 0 ") {
      if (north_y.empty()) north_y = y;
      EXPECT_EQ(y, north_y);
    }
    return std::string(y == " 0 " ? "S" : "N") + (x == " 0 " ? "W" : "E");
  };
  std::vector<std::string> track;
  std::vector<std::string> labels;
  for (const Entity& e : entities) {
    if (e.name == "POINT" && e.layer == "TRACK") track.push_back(corner_of(e));
    if (e.name == "TEXT" && !e.Value("1").starts_with("ROUTE: ")) {
      labels.push_back(std::string(e.Value("1")) + " " + corner_of(e));
    }
  }
  EXPECT_EQ(track, (std::vector<std::string>{"NE", "NW", "SE", "SW", "NE", "NE", "NE", "NW",
                                             "SE", "SW"}));
  const std::vector<std::string> named = {"NE0 NE", "NW1 NW", "SE2 SE", "SW3 SW",
                                          "NE4 NE", "NE5 NE", "BLANK NE"};
  std::vector<std::string> both = named;
  both.insert(both.end(), named.begin(), named.end());
  EXPECT_EQ(labels, both);
  EXPECT_FALSE(east_x.empty() || east_x.starts_with("-"));
  EXPECT_FALSE(north_y.empty() || north_y.starts_with("-"));
}

// --- A file that ends inside a quoted field ----------------------------------

// In a route block a field that opens a double quote runs to the closing
// one, over line ends; with none, to the end of the data. Here that field is
// a route waypoint with the end marker inside it, so the next read runs past
// the end: 62, and the report and row 10 hold the field, CR LF and all
// (a control character shows as '?'). Outside route blocks a quote is an
// ordinary character of the line, and a name that opens one is written so
// that it comes back with its quote turned into an apostrophe.
TEST(HostileInputs, AFileThatEndsInsideAQuotedField) {
  {
    ScratchDir dir;
    const std::string field = "W  P1     N01 00.000 E001 00.000 x\r\nE  END\r\n";
    WriteFile("WEG.DAT", "c\r\nRoute Data\r\nR  01 A\r\n\"" + field);
    const RunOutcome run = RunIn("");
    EXPECT_EQ(run.status, kStatusFailed);
    EXPECT_EQ(ReadFile(kReport), ReportOf(62, field, 0, 0, 1));
    EXPECT_EQ(ReadFile(kPoints), "Title,A, 1 \r\nR, 1 , 1 ,P1\r\n");
    ExpectSecondTrapScreen(run.screen(), 62, "W  P1     N01 00.000 E001 00.000 x??E  END??");
    EXPECT_FALSE(fs::exists("WEG.DXF"));
  }
  {
    ScratchDir dir;
    WriteFile("WEG.DAT", "c \"open\r\nW  \"AB    N01 00.000 E001 00.000 x");
    const RunOutcome run = RunIn("");
    EXPECT_EQ(run.status, kStatusDrawingWritten);
    EXPECT_EQ(CountOn(run.screen(), 7), " 1");
    EXPECT_EQ(CountOn(run.screen(), 9), " 1");
    const Drawing drawing("WEG.DXF");
  const std::vector<Entity>& entities = drawing.entities;
    ASSERT_EQ(entities.size(), 3u);
    EXPECT_EQ(entities[1].Value("1"), "'AB");
  }
}

// --- /dev/null in place of the run's files -----------------------------------

// /dev/null reads as an empty file and takes any write. WEG.DAT linked to
// it is an empty WEG.DAT; an output name linked to it while WEG.DAT is too
// resolves to the same file as WEG.DAT and is refused with 75. WEG.DXF
// linked to it is written straight into it. The point file is never opened
// through a link: 75 under the first trap, whatever the link leads to.
TEST(HostileInputs, DevNullInPlaceOfTheRunsFiles) {
  const std::string track = "T  N36 12.000 W115 18.000 x";
  struct Case {
    const char* name;
    std::vector<const char*> linked;  // names made links to /dev/null
    bool data;                        // WEG.DAT a file of one track line
    int status;
    int row;
    std::string row_text;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"point file, with WEG.DAT", {"WEG.DAT", kPoints}, false, kStatusFailed, 5,
       "    Error:  Path and/or File access error.", {"WEG.DAT", kPoints}},
      {"report, with WEG.DAT", {"WEG.DAT", kReport}, false, kStatusFailed, 6,
       "Path/File access error", {"WEG.DAT", kPoints, kReport}},
      {"WEG.DXF", {"WEG.DXF"}, true, kStatusDrawingWritten, 17, kCompleted,
       {"WEG.DAT", "WEG.DXF"}},
      {"point file", {kPoints}, true, kStatusFailed, 5,
       "    Error:  Path and/or File access error.", {"WEG.DAT", kPoints}},
      {"report", {kReport}, false, kStatusFailed, 12, "Error file written.",
       {"WEG.DAT", kPoints, kReport}},
  };
  // The report is the run's own file: the link there is replaced by it.
  auto replaced = [](const char* name) { return std::string_view(name) == kReport; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.data) WriteFile("WEG.DAT", track + "\r\n");
    for (const char* name : c.linked) fs::create_symlink("/dev/null", name);
    if (!fs::exists("WEG.DAT")) WriteFile("WEG.DAT", "");
    const RunOutcome run = RunIn("");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(TrimmedRow(run.screen(), c.row), c.row_text);
    EXPECT_EQ(DirectoryListing(), c.files);
    for (const char* name : c.linked) {
      if (replaced(name) && c.linked.size() == 1) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
        EXPECT_EQ(ReadFile(name).substr(0, 11), "Handler 2\r\n") << name;
        continue;
      }
      EXPECT_TRUE(fs::is_symlink(name)) << name;
      EXPECT_EQ(fs::read_symlink(name), "/dev/null") << name;
    }
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(ReadFile("/dev/null"), "");
}

}  // namespace
}  // namespace wegplot
