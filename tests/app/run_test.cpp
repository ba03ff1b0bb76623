// End-to-end runs in a scratch directory: the run sequence with the real
// files, the screen model, and the binary itself for what only a process
// shows (exit status, plain output).
#include "app/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/error_traps.h"
#include "drawing/plane_pass.h"
#include "platform/failure.h"
#include "platform/folder_lock.h"
#include "support/background_run.h"
#include "support/command.h"
#include "support/required_tool.h"
#include "support/failure_code.h"
#include "support/sample_weg_dat.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

namespace wegplot {
namespace {

namespace fs = std::filesystem;
using testing::BackgroundRun;
using testing::CodeOf;
using testing::DirectoryListing;
using testing::EndedBy;
using testing::ExitedWith;
using testing::ReadFile;
using testing::ReportOf;
using testing::RunIn;
using testing::RunOutcome;
using testing::ScratchDir;
using testing::StopWhen;
using testing::TrimmedRow;
using testing::WaitUntil;
using testing::WriteFile;

constexpr const char* kReport = "WEGPLOT.ER$";
constexpr const char* kPoints = "WEGPLOT.$$$";

// The expected drawing was derived apart from this code, by
// tests/app/derive_golden.py, from the projection and drawing rules; the
// test command runs it to check that kGoldenDrawing is what it derives.
constexpr const char* kGoldenInput = testing::kSampleWegDat;
const char kGoldenDrawing[] =
    "0\r\nSECTION\r\n"
    "999\r\nWEGPLOT V1.1 1/96\r\n"
    "2\r\nHEADER\r\n"
    "9\r\n$TEXTSTYLE\r\n"
    "7\r\nSTANDARD\r\n"
    "9\r\n$EXTMIN\r\n"
    "10\r\n-1.664194 \r\n"
    "20\r\n-1.109463 \r\n"
    "9\r\n$EXTMAX\r\n"
    "10\r\n 34.94807 \r\n"
    "20\r\n 23.29871 \r\n"
    "0\r\nENDSEC\r\n"
    "0\r\nSECTION\r\n"
    "2\r\nENTITIES\r\n"
    "0\r\nPOINT\r\n"
    "8\r\nWAYPOINT\r\n"
    "10\r\n 13.49175 \r\n"
    "20\r\n 11.09463 \r\n"
    "0\r\nTEXT\r\n"
    "8\r\nWAYPOINT\r\n"
    "10\r\n 13.49175 \r\n"
    "20\r\n 11.09463 \r\n"
    "40\r\n .4047526\r\n"
    "1\r\nCAMP\r\n"
    "7\r\nSTANDARD\r\n"
    "0\r\nCIRCLE\r\n"
    "8\r\nWAYPOINT\r\n"
    "10\r\n 13.49175 \r\n"
    "20\r\n 11.09463 \r\n"
    "40\r\n .1349175\r\n"
    "0\r\nLINE\r\n"
    "8\r\nTRACK\r\n"
    "10\r\n-2.698351E-02 \r\n"
    "20\r\n 0 \r\n"
    "11\r\n 2.698351E-02 \r\n"
    "21\r\n 0 \r\n"
    "0\r\nLINE\r\n"
    "8\r\nTRACK\r\n"
    "10\r\n 0 \r\n"
    "20\r\n-2.698351E-02 \r\n"
    "11\r\n 0 \r\n"
    "21\r\n 2.698351E-02 \r\n"
    "0\r\nLINE\r\n"
    "8\r\nTRACK\r\n"
    "10\r\n 26.92214 \r\n"
    "20\r\n 22.18925 \r\n"
    "11\r\n 26.97611 \r\n"
    "21\r\n 22.18925 \r\n"
    "0\r\nLINE\r\n"
    "8\r\nTRACK\r\n"
    "10\r\n 26.94912 \r\n"
    "20\r\n 22.16227 \r\n"
    "11\r\n 26.94912 \r\n"
    "21\r\n 22.21623 \r\n"
    "0\r\nLINE\r\n"
    "8\r\nTRACK\r\n"
    "10\r\n 26.94912 \r\n"
    "20\r\n 22.18925 \r\n"
    "11\r\n 0 \r\n"
    "21\r\n 0 \r\n"
    "0\r\nTEXT\r\n"
    "8\r\nROUTE-7\r\n"
    "10\r\n 13.31355\r\n"
    "20\r\n 0\r\n"
    "40\r\n .6071289\r\n"
    "1\r\nROUTE: DESERT RUN\r\n"
    "7\r\nSTANDARD\r\n"
    "0\r\nCIRCLE\r\n"
    "8\r\nROUTE-7\r\n"
    "10\r\n 0 \r\n"
    "20\r\n 0 \r\n"
    "40\r\n 1.349175E-02\r\n"
    "0\r\nTEXT\r\n"
    "8\r\nROUTE-7\r\n"
    "10\r\n 0 \r\n"
    "20\r\n 0 \r\n"
    "40\r\n .4047526\r\n"
    "1\r\nSTART\r\n"
    "7\r\nSTANDARD\r\n"
    "0\r\nCIRCLE\r\n"
    "8\r\nROUTE-7\r\n"
    "10\r\n 26.94912 \r\n"
    "20\r\n 22.18925 \r\n"
    "40\r\n 1.349175E-02\r\n"
    "0\r\nTEXT\r\n"
    "8\r\nROUTE-7\r\n"
    "10\r\n 26.94912 \r\n"
    "20\r\n 22.18925 \r\n"
    "40\r\n .4047526\r\n"
    "1\r\nFINISH\r\n"
    "7\r\nSTANDARD\r\n"
    "0\r\nLINE\r\n"
    "8\r\nROUTE-7\r\n"
    "10\r\n 26.94912 \r\n"
    "20\r\n 22.18925 \r\n"
    "11\r\n 0 \r\n"
    "21\r\n 0 \r\n"
    "0\r\nENDSEC\r\n"
    "0\r\nEOF\r\n"
    ;

TEST(Run, GoldenDrawingByteForByte) {
  ScratchDir dir;
  WriteFile("WEG.DAT", kGoldenInput);
  RunOutcome run = RunIn("units=km plotmode=cross");
  EXPECT_EQ(run.status, kStatusDrawingWritten);
  EXPECT_EQ(ReadFile("WEG.DXF"), kGoldenDrawing);
  EXPECT_FALSE(fs::exists(kPoints));
  EXPECT_FALSE(fs::exists(kReport));
  EXPECT_EQ(ReadFile("WEG.DAT"), kGoldenInput);
  const Console& c = *run.console;
  EXPECT_EQ(c.RowText(7).substr(21, 3), " 1 ");
  EXPECT_EQ(c.RowText(9).substr(21, 3), " 1 ");
  EXPECT_EQ(c.RowText(11).substr(21, 3), " 2 ");
  EXPECT_EQ(c.RowText(13).substr(21, 3), " 2 ");
  EXPECT_EQ(TrimmedRow(c, 17), std::string(14, ' ') + "Writing output file (WEG.DXF)... completed!");
  EXPECT_EQ(TrimmedRow(c, 20), kClosingNoticeLine1);
  EXPECT_EQ(TrimmedRow(c, 21), kClosingNoticeLine2);
  EXPECT_EQ(TrimmedRow(c, 22), "WEGPLOT Ver. 1.1");
  EXPECT_EQ(c.row(), 23);
  EXPECT_EQ(c.column(), 1);
  EXPECT_EQ(c.bells(), 0);
}

// WEG.DAT as today's tools write it: LF line ends, a byte order mark. The
// drawing is the golden one; "LF CR" line ends add an empty comment line
// after each line outside the route block (inside it, an empty field is
// passed over).
TEST(Run, LfLineEndsAndAByteOrderMarkGiveTheGoldenDrawing) {
  auto with_line_ends = [](std::string_view line_end) {
    std::string data;
    for (char c : std::string_view(kGoldenInput)) {
      if (c == '\r') continue;
      if (c == '\n') data += line_end;
      else data += c;
    }
    return data;
  };
  struct Case {
    std::string data;
    const char* comments;
  };
  const Case cases[] = {
      {with_line_ends("\n"), " 1 "},
      {"\xEF\xBB\xBF" + with_line_ends("\n"), " 1 "},
      {"\xEF\xBB\xBF" + with_line_ends("\r\n"), " 1 "},
      {with_line_ends("\n\r"), " 6 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.data.substr(0, 60)));
    ScratchDir dir;
    WriteFile("WEG.DAT", c.data);
    RunOutcome run = RunIn("units=km plotmode=cross");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile("WEG.DXF"), kGoldenDrawing);
    EXPECT_EQ(ReadFile("WEG.DAT"), c.data);
    EXPECT_EQ(run.console->RowText(7).substr(21, 3), c.comments);
    EXPECT_EQ(run.console->RowText(11).substr(21, 3), " 2 ");
  }
}

// Names and titles reach the drawing as the field rules read them back:
// the leading blank of " LEAD" and of a title from column 7 is dropped, so
// are the quotes around "Q"; a route-block field that runs over lines keeps
// its one value line, and its text cannot add an entity or a layer.
TEST(Run, NamesAndTitlesReachTheDrawingAsTheFieldRulesReadThem) {
  ScratchDir dir;
  WriteFile("WEG.DAT",
            "W   LEAD  N36 06.000 W115 09.000 x\r\n"
            "W  \"Q\"    N36 00.000 W115 18.000 x\r\n"
            "Route Data\r\n"
            "R  03  THREE\r\n"
            "\"R  04 X\r\n0\r\nCIRCLE\r\n8\r\nEVIL\r\n10\r\n 1 \r\n20\r\n 1 \r\n40\r\n 1\"\r\n"
            "W  START  N36 12.000 W115 00.000 x\r\n"
            "E  END\r\n");
  RunOutcome run = RunIn("");
  EXPECT_EQ(run.status, 0);
  const std::string dxf = ReadFile("WEG.DXF");
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = dxf.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(dxf.substr(start, end - start));
  }
  ASSERT_EQ(lines.size() % 2, 0u);
  std::vector<std::string> entities;
  std::vector<std::string> texts;
  for (std::size_t i = 28; i < lines.size(); i += 2) {  // after the header
    if (lines[i] == "0") entities.push_back(lines[i + 1]);
    if (lines[i] == "8") entities.back() += " " + lines[i + 1];
    if (lines[i] == "1") texts.push_back(lines[i + 1]);
  }
  EXPECT_EQ(entities, (std::vector<std::string>{
                          "POINT WAYPOINT", "TEXT WAYPOINT", "CIRCLE WAYPOINT", "POINT WAYPOINT",
                          "TEXT WAYPOINT", "CIRCLE WAYPOINT", "TEXT ROUTE-3", "TEXT ROUTE-4",
                          "CIRCLE ROUTE-4", "TEXT ROUTE-4", "ENDSEC", "EOF"}));
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "LEAD", "Q", "ROUTE: THREE",
                       "ROUTE: X  0  CIRCLE  8  EVIL  10   1   20   1   40   1", "START"}));
}

TEST(Run, ZeroExtentsDrawEverythingAtTheOrigin) {
  ScratchDir dir;
  WriteFile("WEG.DAT",
            "W  HOME   N10 00.000 E010 00.000 x\r\n"
            "T  N10 00.000 E010 00.000 x\r\n"
            "N10 00.000 E010 00.000 x");
  RunOutcome run = RunIn("");
  EXPECT_EQ(run.status, kStatusDrawingWritten);
  EXPECT_EQ(ReadFile("WEG.DXF"),
            "0\r\nSECTION\r\n999\r\nWEGPLOT V1.1 1/96\r\n2\r\nHEADER\r\n9\r\n$TEXTSTYLE\r\n"
            "7\r\nSTANDARD\r\n9\r\n$EXTMIN\r\n10\r\n 0 \r\n20\r\n 0 \r\n9\r\n$EXTMAX\r\n"
            "10\r\n 0 \r\n20\r\n 0 \r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n"
            "0\r\nPOINT\r\n8\r\nWAYPOINT\r\n10\r\n 0 \r\n20\r\n 0 \r\n"
            "0\r\nTEXT\r\n8\r\nWAYPOINT\r\n10\r\n 0 \r\n20\r\n 0 \r\n40\r\n 0\r\n1\r\nHOME\r\n"
            "7\r\nSTANDARD\r\n"
            "0\r\nCIRCLE\r\n8\r\nWAYPOINT\r\n10\r\n 0 \r\n20\r\n 0 \r\n40\r\n 0\r\n"
            "0\r\nPOINT\r\n8\r\nTRACK\r\n10\r\n 0 \r\n20\r\n 0 \r\n"
            "0\r\nPOINT\r\n8\r\nTRACK\r\n10\r\n 0 \r\n20\r\n 0 \r\n"
            "0\r\nLINE\r\n8\r\nTRACK\r\n10\r\n 0 \r\n20\r\n 0 \r\n11\r\n 0 \r\n21\r\n 0 \r\n"
            "0\r\nENDSEC\r\n0\r\nEOF\r\n");
  EXPECT_EQ(TrimmedRow(*run.console, 11), "    Tracklog Record:  2" + std::string(16, ' ') +
                                              "Plotting: POINT w/connecting lines.");
}

TEST(Run, NoValidDataLeavesThePointFileAndAnEarlierDrawing) {
  struct Case {
    const char* input;
    const char* point_file;
    int comments;
  } cases[] = {
      {"just a comment\r\nanother\r\n\r\n", "", 3},
      {"Route Data\r\nR  01 FIRST\r\nR  2 X\r\nE  END\r\n",
       "Title,FIRST, 1 \r\nTitle,No Title, 2 \r\n", 0},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("WEG.DAT", c.input);
    WriteFile("WEG.DXF", "earlier drawing");
    RunOutcome run = RunIn("");
    EXPECT_EQ(run.status, kStatusNoValidData);
    EXPECT_EQ(ReadFile("WEG.DXF"), "earlier drawing");
    EXPECT_EQ(ReadFile(kPoints), c.point_file);
    EXPECT_EQ(run.console->bells(), 1);
    EXPECT_EQ(TrimmedRow(*run.console, 17), "No valid data present - processing halted.");
    EXPECT_EQ(TrimmedRow(*run.console, 7).substr(0, 23),
              c.comments ? "    Comment  Record:  " + std::to_string(c.comments)
                         : "    Comment  Record:   ");
    EXPECT_EQ(TrimmedRow(*run.console, 9), "    Waypoint Record:" + std::string(19, ' ') +
                                               "Map Scale Factor:   1: 1");
    EXPECT_EQ(TrimmedRow(*run.console, 22), "WEGPLOT Ver. 1.1");
    EXPECT_EQ(run.console->row(), 23);
  }
}

TEST(Run, ScaleRangeErrorTouchesNoFile) {
  ScratchDir dir;
  RunOutcome run = RunIn("SCALE=0");
  EXPECT_EQ(run.status, kStatusScaleRangeError);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_EQ(TrimmedRow(*run.console, 2), "Scale Range Error: < 0 >");
  EXPECT_EQ(run.console->row(), 5);
}

// A value of 57 characters makes the error fill row 2 exactly; the line
// break behind column 80 puts the next line on row 3.
TEST(Run, ScaleRangeErrorThatFillsRowTwo) {
  ScratchDir dir;
  // "2" and 56 zeros, built in place: gcc 12 warns falsely (-Wrestrict)
  // on "literal" + temporary string.
  std::string value(57, '0');
  value[0] = '2';
  RunOutcome run = RunIn("SCALE=" + value);
  EXPECT_EQ(TrimmedRow(*run.console, 2), "Scale Range Error: < " + value + " >");
  EXPECT_EQ(TrimmedRow(*run.console, 3), "Scale must be in the range of 0.1:1 to 1:1,000,000.");
  EXPECT_EQ(TrimmedRow(*run.console, 4), "");
  EXPECT_EQ(run.console->row(), 5);
  EXPECT_EQ(run.console->column(), 1);
}

TEST(Run, ScaleBeyondADoubleIsAnUnhandledFailure) {
  ScratchDir dir;
  WriteFile("WEG.DAT", "T  N36 00.000 W115 18.000 x\r\n");
  RunOutcome run = RunIn("SCALE=1E400");
  EXPECT_EQ(run.status, kStatusFailed);
  EXPECT_EQ(TrimmedRow(*run.console, 1), "Overflow");
  EXPECT_FALSE(fs::exists(kPoints));
  EXPECT_FALSE(fs::exists(kReport));
}

TEST(Run, FirstTrapFailures) {
  {
    ScratchDir dir;
    RunOutcome run = RunIn("");
    EXPECT_EQ(run.status, kStatusFailed);
    EXPECT_EQ(TrimmedRow(*run.console, 5), "    Error:  Input data file WEG.DAT not found.");
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
  {
    ScratchDir dir;
    fs::create_directory("WEG.DAT");
    RunOutcome run = RunIn("");
    EXPECT_EQ(TrimmedRow(*run.console, 5), "    Error:  Path and/or File access error.");
    EXPECT_FALSE(fs::exists(kPoints));
    EXPECT_FALSE(fs::exists(kReport));
  }
  {
    // The point file cannot be created: a directory stands in its place.
    ScratchDir dir;
    WriteFile("WEG.DAT", "T  N36 00.000 W115 18.000 x\r\n");
    fs::create_directory(kPoints);
    RunOutcome run = RunIn("");
    EXPECT_EQ(TrimmedRow(*run.console, 5), "    Error:  Path and/or File access error.");
    EXPECT_EQ(run.console->bells(), 1);
  }
}

// WEG.DAT as a link into a missing directory: 76, which the first trap does
// not name, so it shows the code and writes the report.
TEST(Run, DataFileLinkedIntoAMissingDirectoryIsPathNotFound) {
  ScratchDir dir;
  fs::create_symlink("nodir/WEG.DAT", "WEG.DAT");
  RunOutcome run = RunIn("");
  EXPECT_EQ(TrimmedRow(*run.console, 5), "    Error:  Error Code:  76");
  EXPECT_EQ(run.console->bells(), 1);
  EXPECT_EQ(ReadFile(kReport),
            "Handler 1\r\nError Code: 76 \r\nData record line length: 0 \r\n\r\n"
            "WayPointRecord: 0 \r\nTrackLogRecord: 0 \r\nCommentLineRecord: 0 \r\n");
  EXPECT_FALSE(fs::exists(kPoints));
  EXPECT_FALSE(fs::exists("nodir"));
}

TEST(Run, SecondTrapFailuresWriteTheReport) {
  struct Case {
    const char* name;
    const char* input;
    std::string report;
    const char* point_file;
  } cases[] = {
      {"empty", "", ReportOf(62, "", 0, 0, 0), ""},
      {"ctrl-z only", "\x1a rest", ReportOf(62, "", 0, 0, 0), ""},
      {"route block without end", "c\r\nRoute Data\r\nR  01 A\r\nW  P1     N01 00.000 E001 00.000 x\r\nlast\r\n",
       ReportOf(62, "last", 0, 0, 1), "Title,A, 1 \r\nR, 1 , 1 ,P1\r\n"},
      {"malformed track", "T  N36 00.000 W115 18.000 x\r\nT  N36 00.000 W115 18.000\r\n",
       ReportOf(5, "T  N36 00.000 W115 18.000", 0, 1, 0), "T, 36 ,-115.3 \r\n"},
      {"unprefixed malformed", "W  HOME   N10 00.000 E010 00.000 x\r\nNorth\r\n",
       ReportOf(5, "T  North", 1, 0, 0), "W, 10 , 10 ,HOME\r\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("WEG.DAT", c.input);
    RunOutcome run = RunIn("");
    EXPECT_EQ(run.status, kStatusFailed) << c.name;
    EXPECT_EQ(ReadFile(kReport), c.report) << c.name;
    EXPECT_EQ(ReadFile(kPoints), c.point_file) << c.name;
    EXPECT_FALSE(fs::exists("WEG.DXF")) << c.name;
    EXPECT_EQ(TrimmedRow(*run.console, 12), "Error file written.") << c.name;
    EXPECT_EQ(run.console->row(), 24) << c.name;
    EXPECT_EQ(ReadFile("WEG.DAT"), c.input) << c.name;
  }
}

// The run with a file-size limit (ulimit -f) of `limit` bytes, which a
// write passes with EFBIG: the programs ignore SIGXFSZ, and so does this
// test, whose process the run is.
RunOutcome RunWithSizeLimit(rlim_t limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = limit;
  ::setrlimit(RLIMIT_FSIZE, &tight);
  RunOutcome run = RunIn("");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  return run;
}

// A full disk, or a file-size limit, in either pass: 61 under the second
// trap with the report. Each record "T, 36.2 ,-115.3 \r\n" has 18 bytes:
// the 29th fills the 512-byte buffer, so with room for 500 bytes 28 are
// counted when the write fails. In pass 2 the point file and the earlier
// drawing stay; /dev/full as WEG.DXF is written straight.
TEST(Run, FullDiskShowsAtTheWriteThatFillsTheBuffer) {
  std::string input;
  for (int i = 0; i < 100; ++i) input += "T  N36 12.000 W115 18.000 x\r\n";
  const std::string line = "T  N36 12.000 W115 18.000 x";
  struct Case {
    const char* name;
    rlim_t limit;  // 0: none
    bool full_drawing;
    std::int64_t tracks;
    std::vector<std::string> files;
  } cases[] = {
      {"limit in pass 1", 500, false, 28, {"WEG.DAT", "WEG.DXF", kPoints, kReport}},
      {"limit in pass 2", 3000, false, 100, {"WEG.DAT", "WEG.DXF", kPoints, kReport}},
      {"/dev/full in pass 2", 0, true, 100, {"WEG.DAT", "WEG.DXF", kPoints, kReport}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile("WEG.DAT", input);
    if (c.full_drawing) {
      fs::create_symlink("/dev/full", "WEG.DXF");
    } else {
      WriteFile("WEG.DXF", "earlier drawing");
    }
    RunOutcome run = c.limit != 0 ? RunWithSizeLimit(c.limit) : RunIn("");
    EXPECT_EQ(run.status, kStatusFailed);
    EXPECT_EQ(ReadFile(kReport), ReportOf(61, line, 0, c.tracks, 0));
    EXPECT_EQ(TrimmedRow(*run.console, 5), "    ERROR:  Error Code: 61");
    EXPECT_EQ(TrimmedRow(*run.console, 10), line);
    EXPECT_EQ(DirectoryListing(), c.files);
    if (c.full_drawing) {
      EXPECT_EQ(fs::read_symlink("WEG.DXF"), "/dev/full");
    } else {
      EXPECT_EQ(ReadFile("WEG.DXF"), "earlier drawing");
    }
    if (c.tracks == 100) {
      EXPECT_EQ(fs::file_size(kPoints), 1800u);
    }
  }
}

TEST(Run, ReportThatCannotBeWrittenEndsWithTheStandardMessage) {
  ScratchDir dir;
  WriteFile("WEG.DAT", "");
  fs::create_directory(kReport);
  RunOutcome run = RunIn("");
  EXPECT_EQ(run.status, kStatusFailed);
  EXPECT_EQ(TrimmedRow(*run.console, 5), "    ERROR:  Error Code: 62");
  EXPECT_EQ(TrimmedRow(*run.console, 6), "Path/File access error");
}

// Pass 2 on its own, over a point file written by hand: lat 36.0..36.2,
// lon -115.3..-115.0, in kilometres at 1:1 with circle marks.
struct SecondPass {
  SecondPass() {
    settings.units = &kDistanceUnits[0];
    settings.track_mark = TrackMark::kCircle;
  }
  ScratchDir dir;
  Settings settings;
  Extents extents{36.0, 36.2, -115.3, -115.0};
  Console console;
  Screen screen{console};
};

// The point file is read as stored: a lone LF inside a name ends nothing.
const char kPass2Points[] = "T, 36.05 ,-115.25 \r\nW, 36.1 ,-115.2 ,B\r\nW, 36.1 ,-115.1 ,A\nB\r\n";
const char kPass2Drawing[] =
    "0\r\nSECTION\r\n999\r\nWEGPLOT V1.1 1/96\r\n2\r\nHEADER\r\n9\r\n$TEXTSTYLE\r\n"
    "7\r\nSTANDARD\r\n9\r\n$EXTMIN\r\n10\r\n-1.664194 \r\n20\r\n-1.109463 \r\n9\r\n$EXTMAX\r\n"
    "10\r\n 34.94807 \r\n20\r\n 23.29871 \r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n";

TEST(RunSecondPass, WritesTheDrawingDeletesThePointFileAndReports) {
  SecondPass pass;
  // The drawing the writer makes of these points in these settings.
  WriteFile("copy", kPass2Points);
  {
    InputFile copy("copy");
    OutputFile expected("expected");
    PointFileReader reader(copy);
    WriteDrawing(reader, SetUpProjection(pass.extents, 1.0, 1),
                 DrawingStyle{TrackSymbol::kCircle, true}, expected);
    expected.Close();
  }

  WriteFile(kPoints, kPass2Points);
  UnfinishedFiles unfinished;
  InputFile points(kPointFileName);
  unfinished.Add(kPointFileName, points.identity());
  RunSecondPass(pass.settings, pass.extents, points, pass.screen, unfinished);
  // Complete, so an interrupt from now on removes nothing.
  EXPECT_TRUE(unfinished.names().empty());
  EXPECT_FALSE(fs::exists(kPoints));
  EXPECT_EQ(ReadFile(kDrawingFileName), ReadFile("expected"));
  EXPECT_NE(ReadFile(kDrawingFileName).find("\r\n1\r\nAB\r\n"), std::string::npos);
  EXPECT_EQ(pass.console.RowText(17),
            std::string(14, ' ') + "Writing output file (WEG.DXF)... completed!" +
                std::string(80 - 14 - 43, ' '));
  EXPECT_EQ(pass.console.row(), 18);
  EXPECT_EQ(pass.console.column(), 1);
}

TEST(RunSecondPass, Failures) {
  // The point file ends inside a record: the point file stays, and so does
  // the earlier drawing, with no other file beside them.
  SecondPass pass;
  WriteFile(kPoints, "T, 36 \r\n");
  WriteFile(kDrawingFileName, "earlier drawing");
  UnfinishedFiles unfinished;
  {
    InputFile points(kPointFileName);
    unfinished.Add(kPointFileName, points.identity());
    EXPECT_EQ(CodeOf([&] {
                RunSecondPass(pass.settings, pass.extents, points, pass.screen, unfinished);
              }),
              kInputPastEndOfFile);
  }
  EXPECT_EQ(ReadFile(kDrawingFileName), "earlier drawing");
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{kDrawingFileName, kPoints}));
  EXPECT_EQ(unfinished.names(), std::vector<std::string>{kPointFileName});
  EXPECT_NE(pass.console.RowText(17).find("Writing output file (WEG.DXF)... "), std::string::npos);

  // The set-up fails before the screen message and before any file is opened.
  fs::remove(kDrawingFileName);
  Console fresh;
  Screen fresh_screen(fresh);
  const Extents huge{0.0, 1e300, 0.0, 1.0};
  InputFile points(kPointFileName);
  EXPECT_EQ(CodeOf([&] { RunSecondPass(pass.settings, huge, points, fresh_screen, unfinished); }),
            kOverflow);
  EXPECT_EQ(fresh.RowText(17), std::string(80, ' '));
  EXPECT_FALSE(fs::exists(kDrawingFileName));
}

// The binary: the arguments joined into one tail, the exit status, and the
// final screen printed as plain lines when the output is not a terminal.
std::string RunBinary(const std::string& args, int* status) {
  testing::CommandResult run = testing::RunCommand(std::string(WEGPLOT_BINARY) + " " + args + " 2>&1");
  *status = run.status;
  return std::move(run.output);
}

TEST(Binary, PlainOutputAndExitStatus) {
  ScratchDir dir;
  WriteFile("WEG.DAT", kGoldenInput);
  int status = -1;
  const std::string out = RunBinary("units=km  plotmode=cross", &status);
  EXPECT_EQ(status, kStatusDrawingWritten);
  EXPECT_EQ(ReadFile("WEG.DXF"), kGoldenDrawing);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\a'), std::string::npos);
  EXPECT_NE(out.find("Conversion Units:   Kilometers\n"), std::string::npos);
  EXPECT_NE(out.find("Writing output file (WEG.DXF)... completed!\n"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 17), "WEGPLOT Ver. 1.1\n");

  fs::remove("WEG.DAT");
  RunBinary("SCALE=1E400", &status);
  EXPECT_EQ(status, kStatusFailed);
}

// --- Links to WEG.DAT --------------------------------------------------------

// No output file is ever written over WEG.DAT, through a symbolic or a hard
// link: creating it fails with 75 before a byte is cut, under the trap armed
// at that moment. Other links keep their meaning.
TEST(Run, OutputNamesThatLinkToTheInputAreRefused) {
  const std::string input = "T  N36 00.000 W115 18.000 x\r\n";
  const std::string unended = "Route Data\r\nR  01 A\r\n";
  struct Case {
    const char* name;
    const char* input;
    std::function<void()> link;
    int status;
    int row;
    std::string row_text;
    bool report;
  } cases[] = {
      {"WEG.DXF symlink", input.c_str(), [] { fs::create_symlink("WEG.DAT", "WEG.DXF"); },
       kStatusFailed, 5, "    ERROR:  Error Code: 75", true},
      {"WEG.DXF hard link", input.c_str(), [] { fs::create_hard_link("WEG.DAT", "WEG.DXF"); },
       kStatusFailed, 5, "    ERROR:  Error Code: 75", true},
      {"point file symlink", input.c_str(), [] { fs::create_symlink("WEG.DAT", kPoints); },
       kStatusFailed, 5, "    Error:  Path and/or File access error.", false},
      {"point file hard link", input.c_str(), [] { fs::create_hard_link("WEG.DAT", kPoints); },
       kStatusFailed, 5, "    Error:  Path and/or File access error.", false},
      // The report is written inside a trap: the standard failure message.
      {"report symlink", unended.c_str(), [] { fs::create_symlink("WEG.DAT", kReport); },
       kStatusFailed, 6, "Path/File access error", false},
      {"report hard link", unended.c_str(), [] { fs::create_hard_link("WEG.DAT", kReport); },
       kStatusFailed, 6, "Path/File access error", false},
      {"WEG.DXF into a missing directory", input.c_str(),
       [] { fs::create_symlink("nodir/WEG.DXF", "WEG.DXF"); }, kStatusFailed, 5,
       "    ERROR:  Error Code: 76", true},
      {"WEG.DXF to another file", input.c_str(), [] { fs::create_symlink("other.dxf", "WEG.DXF"); },
       kStatusDrawingWritten, 17,
       std::string(14, ' ') + "Writing output file (WEG.DXF)... completed!", false},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("WEG.DAT", c.input);
    c.link();
    RunOutcome run = RunIn("");
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(ReadFile("WEG.DAT"), c.input) << c.name;
    EXPECT_EQ(TrimmedRow(*run.console, c.row), c.row_text) << c.name;
    EXPECT_EQ(ReadFile(kReport).rfind("Handler 2", 0) == 0, c.report) << c.name;
  }
  // The link that was followed: the drawing is in its target.
  ScratchDir dir;
  WriteFile("WEG.DAT", input);
  fs::create_symlink("other.dxf", "WEG.DXF");
  RunIn("");
  EXPECT_TRUE(fs::is_symlink("WEG.DXF"));
  EXPECT_EQ(ReadFile("other.dxf").substr(0, 12), "0\r\nSECTION\r\n");
}

// --- Runs of the binary in the background -----------------------------------

// WEG.DAT as a named pipe fed by the test: a run that reads it waits for
// each byte the test writes, and meets the end when the test closes it.
class FedDataFile {
 public:
  FedDataFile() { ::mkfifo("WEG.DAT", 0644); }
  ~FedDataFile() { Close(); }
  FedDataFile(const FedDataFile&) = delete;
  FedDataFile& operator=(const FedDataFile&) = delete;

  // The writing end, opened once a run has opened WEG.DAT for reading.
  bool Connect() {
    WaitUntil([&] { return (fd_ = ::open("WEG.DAT", O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
    if (fd_ < 0) return false;
    ::fcntl(fd_, F_SETFL, 0);
    return true;
  }
  void Write(std::string_view bytes) {
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

std::string Binary(const std::string& args = "") {
  return "exec " + std::string(WEGPLOT_BINARY) + " " + args;
}

// Two runs in one folder: while the first holds it (waiting for its
// WEG.DAT), the second touches no file, shows the standard failure message
// for 70, says why on standard error and exits 1 at once; the first then
// draws.
TEST(Binary, OneRunPerFolder) {
  ScratchDir dir;
  FedDataFile data;
  BackgroundRun first(Binary());
  ASSERT_TRUE(data.Connect());
  data.Write("T  N36 00.000 W115 18.000 x\r\n");
  ASSERT_TRUE(WaitUntil([] { return fs::exists(kPoints); }));
  const std::vector<std::string> before = DirectoryListing();

  BackgroundRun second(Binary());
  EXPECT_TRUE(ExitedWith(second.Wait(), kStatusFailed));
  // The line on standard error comes at once, the screen at the end.
  EXPECT_EQ(second.output(),
            "wegplot: another wegplot run is working in this folder\nPermission denied\n");
  EXPECT_EQ(DirectoryListing(), before);

  data.Write("T  N36 12.000 W115 00.000 x\r\n");
  data.Close();
  EXPECT_TRUE(ExitedWith(first.Wait(), kStatusDrawingWritten));
  EXPECT_NE(first.output().find("completed!"), std::string::npos);
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", "WEG.DXF"}));
}

// Runs of the binary over a file of many jobs' worth of records, under file
// size limits from a few buffers to beyond the drawing, so that the disk
// fills in pass 1 at many points, in pass 2 at many, or never: with 2 and 8
// threads every run shows, keeps and reports what one thread does.
TEST(Binary, TheThreadCountChangesNothingWhereverTheDiskFills) {
  std::string input = "Track log\r\n";
  int tracks = 0;
  for (int i = 0; i < 6000; ++i) {
    char line[96];
    if (i % 500 == 7) {
      std::snprintf(line, sizeof line, "W  WP%04d N%02d %06.3f W%03d 18.500 x\r\n", i, 30 + i % 20,
                    (i % 6000) / 100.0, 100 + i % 50);
    } else if (i % 1000 == 9) {
      std::snprintf(line, sizeof line,
                    "Route Data\r\nR  %02d TOUR\r\nW  R%04d  N36 01.000 W115 02.000 y\r\nE  END\r\n",
                    i % 100, i);
    } else {
      ++tracks;
      std::snprintf(line, sizeof line, "T  N%02d %07.4f W%03d %07.4f 2026 %d\r\n", 30 + i % 17,
                    (i * 7 % 60000) / 1000.0, 100 + i % 23, (i * 13 % 60000) / 1000.0, i);
    }
    input += line;
  }
  struct Outcome {
    int status;
    std::string screen, drawing, points, report;
    bool operator==(const Outcome&) const = default;
  };
  auto run = [&](int kib, int threads) {
    ScratchDir dir;
    WriteFile("WEG.DAT", input);
    // A write beyond the limit fails as on a full disk.
    const testing::CommandResult ran = testing::RunCommand(
        "bash -c \"trap '' XFSZ; ulimit -f " + std::to_string(kib) + "; WEGPLOT_THREADS=" +
        std::to_string(threads) + " exec " + WEGPLOT_BINARY + "\" 2>&1");
    auto read = [](const char* name) { return fs::exists(name) ? ReadFile(name) : "(none)"; };
    return Outcome{ran.status, ran.output, read("WEG.DXF"), read(kPoints), read(kReport)};
  };
  int failed_in_pass1 = 0;
  int failed_in_pass2 = 0;
  for (const int kib : {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 300, 377, 450, 610, 800, 987, 1597}) {
    SCOPED_TRACE(kib);
    const Outcome one = run(kib, 1);
    // A failure in pass 2 reports every track point counted.
    if (one.status == kStatusFailed) {
      (one.report.find("TrackLogRecord: " + std::to_string(tracks) + " ") == std::string::npos
           ? failed_in_pass1
           : failed_in_pass2)++;
    }
    for (const int threads : {2, 8}) {
      SCOPED_TRACE(threads);
      const Outcome many = run(kib, threads);
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.screen, one.screen);
      EXPECT_EQ(many.report, one.report);
      EXPECT_TRUE(many.points == one.points) << many.points.size() << " " << one.points.size();
      EXPECT_TRUE(many.drawing == one.drawing) << many.drawing.size() << " " << one.drawing.size();
    }
  }
  EXPECT_GE(failed_in_pass1, 4);
  EXPECT_GE(failed_in_pass2, 4);
}

// Threads the system refuses (ulimit -u: none beyond the caller's, or a
// few) change nothing but the time: a run asking for 8 shows, draws and
// says what one thread does, in the plane and in a CRS, whose transform
// starts helpers of its own for large batches.
TEST(Binary, ThreadsTheSystemRefusesChangeNothing) {
  std::string input = "Track log\r\n";
  for (int i = 0; i < 12000; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "T  N47 %06.3f E008 %06.3f x\r\n", (i * 7 % 60000) / 1000.0,
                  (i * 13 % 60000) / 1000.0);
    input += line;
  }
  ScratchDir dir;
  // The limited runs are the user nobody's when the tests run as root.
  fs::permissions(dir.path(), fs::perms::all);
  WriteFile("in.dat", input);
  // Without leak checking: it needs a thread of its own at the end.
  const std::string run = "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 WEGPLOT_THREADS=";
  for (const std::string crs : {"", " --crs=utm"}) {
    SCOPED_TRACE(crs);
    BackgroundRun one(run + "1 " + Binary("-i in.dat -o out.dxf" + crs));
    const int one_status = one.Wait();
    ASSERT_TRUE(ExitedWith(one_status, kStatusDrawingWritten)) << one.output();
    const std::string drawing = ReadFile("out.dxf");
    const std::string prj = fs::exists("out.prj") ? ReadFile("out.prj") : "(none)";
    for (const rlim_t processes : {1, 3}) {
      SCOPED_TRACE(processes);
      // Files of root's run that nobody may not replace.
      fs::remove("out.dxf");
      fs::remove("out.prj");
      BackgroundRun limited(run + "8 " + Binary("-i in.dat -o out.dxf" + crs),
                            [processes] { return testing::LimitProcesses(processes); });
      EXPECT_EQ(limited.Wait(), one_status) << limited.output();
      EXPECT_EQ(limited.output(), one.output());
      EXPECT_TRUE(ReadFile("out.dxf") == drawing);
      EXPECT_EQ(fs::exists("out.prj") ? ReadFile("out.prj") : "(none)", prj);
    }
  }
}

// A signal while pass 1 waits for WEG.DAT: WEGPLOT.$$$ goes, the earlier
// WEG.DXF and WEG.DAT stay, and the process ends by the signal (a shell
// reports 128 + its number). A signal ignored from the start (nohup) stays
// ignored and the run goes on to draw.
TEST(Binary, InterruptWhileReadingEndsByTheSignal) {
  struct Case {
    int signal_number;
    const char* prefix;
    bool ends_run;
  } cases[] = {
      {SIGINT, "", true},
      {SIGTERM, "", true},
      {SIGHUP, "", true},
      {SIGHUP, "trap '' HUP; ", false},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("WEG.DXF", "earlier drawing");
    FedDataFile data;
    BackgroundRun run(c.prefix + Binary());
    ASSERT_TRUE(data.Connect()) << c.signal_number;
    data.Write("A comment\r\nT  N36 00.000 W115 18.000 x\r\n");
    ASSERT_TRUE(WaitUntil([] { return fs::exists(kPoints); })) << c.signal_number;
    ::kill(run.pid(), c.signal_number);
    if (!c.ends_run) {
      data.Write("T  N36 12.000 W115 00.000 x\r\n");
      data.Close();
      EXPECT_TRUE(ExitedWith(run.Wait(), kStatusDrawingWritten)) << c.signal_number;
      EXPECT_NE(ReadFile("WEG.DXF"), "earlier drawing");
      continue;
    }
    EXPECT_TRUE(EndedBy(run.Wait(), c.signal_number)) << c.signal_number;
    EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", "WEG.DXF"}))
        << c.signal_number;
    EXPECT_EQ(ReadFile("WEG.DXF"), "earlier drawing") << c.signal_number;
    EXPECT_TRUE(fs::is_fifo("WEG.DAT")) << c.signal_number;
    // The screen as far as it got (the signal may come before or after the
    // first line is read), with no closing banner.
    EXPECT_NE(run.output().find("Tracklog Record:"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find("WEGPLOT Ver. 1.1"), std::string::npos) << run.output();
  }
}

// --- An earlier drawing survives -------------------------------------------

// A run that does not complete pass 2 leaves the earlier WEG.DXF byte for
// byte and no file of its own beside it but the point file where that
// stays: a file-size limit in pass 2 (61 under the second trap), SIGINT and
// SIGKILL while the new drawing is being written. Without /proc/self/fd the new
// drawing has a temporary name (WEG.DXF.XXXXXX) while written, which the
// trap and the interrupt remove too; a run that completes there replaces
// the drawing all the same.
TEST(Binary, AnEarlierDrawingSurvivesAFailedOrInterruptedSecondPass) {
  constexpr int kTrackPoints = 200000;
  const std::string line = "T  N36 12.000 W115 18.000 x\r\n";
  std::string data;
  data.reserve(line.size() * kTrackPoints);
  for (int i = 0; i < kTrackPoints; ++i) data += line;
  // The point file's records have 18 bytes; the drawing is far larger.
  const rlim_t limit = 2 * 18 * kTrackPoints;
  const std::string earlier = "earlier drawing\r\n";
  struct Case {
    const char* name;
    bool without_fd_links;
    rlim_t limit;       // 0: none
    int signal_number;  // 0: none
    std::vector<std::string> left;
  } cases[] = {
      {"size limit", false, limit, 0, {"WEG.DAT", "WEG.DXF", kPoints, kReport}},
      {"SIGINT", false, 0, SIGINT, {"WEG.DAT", "WEG.DXF"}},
      // A kill leaves the run's locks too, taken over by the next run.
      {"SIGKILL", false, 0, SIGKILL,
       {".WEG.DXF.wegplot-lock", kFolderLockName, "WEG.DAT", "WEG.DXF", kPoints}},
      {"size limit, no fd links", true, limit, 0, {"WEG.DAT", "WEG.DXF", kPoints, kReport}},
      {"SIGINT, no fd links", true, 0, SIGINT, {"WEG.DAT", "WEG.DXF"}},
      {"completed, no fd links", true, 0, 0, {"WEG.DAT", "WEG.DXF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile("WEG.DAT", data);
    WriteFile("WEG.DXF", earlier);
    if (c.without_fd_links && ::geteuid() != 0) {
      if (testing::RunningInCi()) ADD_FAILURE() << "only root may hide /proc/self/fd";
      continue;
    }
    // Stopped while the new drawing is being written, under no name or
    // under its temporary one.
    auto writing = [&](pid_t pid) {
      if (!c.without_fd_links) return testing::WritesUnnamedFile(pid);
      for (const std::string& name : DirectoryListing()) {
        if (name.starts_with("WEG.DXF.") && fs::file_size(name) > 0) return true;
      }
      return false;
    };
    auto setup = [&] {
      if (c.without_fd_links && !testing::HideDescriptorLinks()) return false;
      rlimit size{c.limit, c.limit};
      return c.limit == 0 || ::setrlimit(RLIMIT_FSIZE, &size) == 0;
    };
    std::optional<BackgroundRun> run;
    if (c.signal_number == 0) {
      run.emplace(Binary(), setup);
    } else {
      ASSERT_TRUE(testing::StartStoppedWhen(run, Binary(), setup, writing, [&] {
        for (const std::string& name : DirectoryListing()) {
          if (name != "WEG.DAT") fs::remove(name);
        }
        WriteFile("WEG.DXF", earlier);
      })) << "the run ended before it was seen writing its drawing";
      ::kill(run->pid(), c.signal_number);
      ::kill(run->pid(), SIGCONT);
    }
    const int wait_status = run->Wait();
    ASSERT_FALSE(ExitedWith(wait_status, 126)) << "/proc/self/fd could not be hidden";
    EXPECT_EQ(DirectoryListing(), c.left);
    if (c.signal_number != 0) {
      EXPECT_TRUE(EndedBy(wait_status, c.signal_number));
    } else if (c.limit != 0) {
      EXPECT_TRUE(ExitedWith(wait_status, kStatusFailed));
      EXPECT_EQ(ReadFile(kReport), ReportOf(61, line.substr(0, line.size() - 2), 0, kTrackPoints, 0));
      EXPECT_NE(run->output().find("ERROR:  Error Code: 61"), std::string::npos);
    } else {
      EXPECT_TRUE(ExitedWith(wait_status, kStatusDrawingWritten));
      EXPECT_EQ(ReadFile("WEG.DXF").substr(0, 12), "0\r\nSECTION\r\n");
      continue;
    }
    EXPECT_EQ(ReadFile("WEG.DXF"), earlier);
  }
}

// --- The point file is the run's own ----------------------------------------

// A symbolic link named WEGPLOT.$$$ is never followed, wherever it leads:
// 75 under the first trap, nothing written anywhere, the link and what it
// leads to as they were. (A link to WEG.DAT: see the table above.)
TEST(Run, APointFileLinkIsRefusedWhereverItLeads) {
  const std::string input = "T  N36 00.000 W115 18.000 x\r\n";
  for (const char* target : {"victim", "/dev/null", "nodir/victim"}) {
    SCOPED_TRACE(target);
    ScratchDir dir;
    WriteFile("WEG.DAT", input);
    WriteFile("victim", "someone's file");
    fs::create_symlink(target, kPoints);
    RunOutcome run = RunIn("");
    EXPECT_EQ(run.status, kStatusFailed);
    EXPECT_EQ(TrimmedRow(*run.console, 5), "    Error:  Path and/or File access error.");
    EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"WEG.DAT", kPoints, "victim"}));
    EXPECT_EQ(fs::read_symlink(kPoints), target);
    EXPECT_EQ(ReadFile("victim"), "someone's file");
    EXPECT_EQ(ReadFile("WEG.DAT"), input);
  }
  EXPECT_EQ(ReadFile("/dev/null"), "");
}

// Another file put in the point file's place while pass 1 waits for WEG.DAT
// (renamed over it): pass 2 draws the run's own records all the same, and
// the file that took the name is left as it is.
TEST(Binary, ThePointFileSwappedDuringPassOneIsNotDrawn) {
  const std::string first = "T  N36 00.000 W115 18.000 x\r\n";
  const std::string second = "T  N36 12.000 W115 00.000 x\r\n";
  const std::string crafted = "W, 36.1 ,-115.1 ,EVIL\r\nT, 36 ,-115.3 \r\n";
  std::string expected;
  {
    ScratchDir dir;
    WriteFile("WEG.DAT", first + second);
    ASSERT_EQ(RunIn("").status, kStatusDrawingWritten);
    expected = ReadFile("WEG.DXF");
  }
  ScratchDir dir;
  FedDataFile data;
  BackgroundRun run(Binary());
  ASSERT_TRUE(data.Connect());
  data.Write(first);
  ASSERT_TRUE(WaitUntil([] { return fs::exists(kPoints); }));
  WriteFile("crafted", crafted);
  fs::rename("crafted", kPoints);
  data.Write(second);
  data.Close();
  EXPECT_TRUE(ExitedWith(run.Wait(), kStatusDrawingWritten)) << run.output();
  EXPECT_EQ(ReadFile("WEG.DXF"), expected);
  EXPECT_EQ(ReadFile(kPoints), crafted);
}

// The exit status of every way a run ends: 0 drawing written (or a help or
// version text, which take no lock), 1 an error trap or the standard failure
// message, 2 the scale range error, 3 no valid data.
TEST(Binary, ExitStatusOfEveryPath) {
  const std::string track = "T  N36 00.000 W115 18.000 x\r\n";
  struct Case {
    const char* name;
    std::function<void()> setup;
    const char* args;
    int status;
    const char* shown;
  } cases[] = {
      {"drawing", [&] { WriteFile("WEG.DAT", track); }, "", kStatusDrawingWritten, "completed!"},
      {"help", [] {}, "--help", kStatusDrawingWritten, "Usage:"},
      {"version", [] {}, "--version", kStatusDrawingWritten, "1.1"},
      {"scale range", [&] { WriteFile("WEG.DAT", track); }, "SCALE=0", kStatusScaleRangeError,
       "Scale must be in the range"},
      {"scale type mark", [&] { WriteFile("WEG.DAT", track); }, "SCALE=5.5%", kStatusFailed,
       "Type mismatch"},
      {"scale overflow", [&] { WriteFile("WEG.DAT", track); }, "SCALE=1E400", kStatusFailed,
       "Overflow"},
      {"no valid data", [] { WriteFile("WEG.DAT", "a comment\r\n"); }, "", kStatusNoValidData,
       "No valid data present"},
      {"WEG.DAT missing", [] {}, "", kStatusFailed, "Input data file WEG.DAT not found."},
      {"WEG.DAT a directory", [] { fs::create_directory("WEG.DAT"); }, "", kStatusFailed,
       "Path and/or File access error."},
      {"first trap with report", [] { fs::create_symlink("WEG.DAT", "WEG.DAT"); }, "",
       kStatusFailed, "Error Code:  76"},
      {"second trap", [] { WriteFile("WEG.DAT", ""); }, "", kStatusFailed, "Error file written."},
      {"report refused", [] {
         WriteFile("WEG.DAT", "");
         fs::create_directory(kReport);
       },
       "", kStatusFailed, "Path/File access error"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    c.setup();
    int status = -1;
    const std::string out = RunBinary(c.args, &status);
    EXPECT_EQ(status, c.status) << c.name << "\n" << out;
    EXPECT_NE(out.find(c.shown), std::string::npos) << c.name << "\n" << out;
  }
  // Another run holds the folder: a conversion is refused, help is not.
  ScratchDir dir;
  WriteFile("WEG.DAT", track);
  FolderLock held(".");
  int status = -1;
  EXPECT_EQ(RunBinary("", &status),
            "wegplot: another wegplot run is working in this folder\nPermission denied\n");
  EXPECT_EQ(status, kStatusFailed);
  // Nothing but the lock the test holds itself.
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{kFolderLockName, "WEG.DAT"}));
  RunBinary("--version", &status);
  EXPECT_EQ(status, kStatusDrawingWritten);
}

}  // namespace
}  // namespace wegplot
