/*
 * Runs the two error traps against a console model and the report file they leave behind. Each
 * case hands a trap a failure code and the state reached in the first pass, then reads back the
 * screen rows, the cursor, the bells and the report. Every case makes its own scratch directory
 * first, so a report from one case cannot decide the checks of another.
 */
#include "control/error_traps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/failure.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::TrimmedRow;

TEST(FirstErrorTrap, NamedFailuresShowTheirMessageAndWriteNoReport) {
  struct Case {
    int code;
    const char* row5;
  } cases[] = {
      {kFileNotFound, "    Error:  Input data file WEG.DAT not found."},
      {kDiskFull, "    Error:  Insufficient disk space."},
      {kPathFileAccessError, "    Error:  Path and/or File access error."},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Console console;
    Screen screen(console);
    // Text planted before the call proves that the trap clears the screen; on a fresh console the
    // check of row 3 would pass anyway.
    console.PlaceCursor(3, 3);
    console.WriteText("old screen");
    FirstErrorTrap(c.code, Pass1State{}, screen);
    EXPECT_EQ(TrimmedRow(console, 3), "");
    EXPECT_EQ(TrimmedRow(console, 5), c.row5);
    EXPECT_EQ(console.row(), 6);
    EXPECT_EQ(console.bells(), 1);
    EXPECT_FALSE(std::filesystem::exists(kErrorReportName));
  }
}

TEST(FirstErrorTrap, OtherCodesShowTheCodeAndWriteHandler1Report) {
  ScratchDir dir;
  Console console;
  Screen screen(console);
  FirstErrorTrap(kPathNotFound, Pass1State{}, screen);
  EXPECT_EQ(TrimmedRow(console, 5), "    Error:  Error Code:  76");
  // The untrimmed row shows the blank that follows the number. This trap also puts two blanks
  // before the code, where the second trap puts one.
  EXPECT_EQ(console.RowText(5).substr(4, 24), "Error:  Error Code:  76 ");
  EXPECT_EQ(TrimmedRow(console, 6), "");
  EXPECT_EQ(ReadFile(kErrorReportName),
            "Handler 1\r\nError Code: 76 \r\nData record line length: 0 \r\n\r\n"
            "WayPointRecord: 0 \r\nTrackLogRecord: 0 \r\nCommentLineRecord: 0 \r\n");
}

TEST(SecondErrorTrap, ReportsCodeLineAndCountsReached) {
  ScratchDir dir;
  Console console;
  Screen screen(console);
  Pass1State state;
  state.record_line = "T  N36 12.000";
  // Four different counts make a swapped pair show up. The report lists waypoints, tracks and
  // comments in that order and leaves out the routes, so 9 appears nowhere; 40000 is above the
  // 16-bit signed limit of 32767 and must still print in full.
  state.counters.comments = 3;
  state.counters.waypoints = 2;
  state.counters.tracks = 40000;
  state.counters.routes = 9;
  SecondErrorTrap(kIllegalFunctionCall, state, screen);
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(TrimmedRow(console, 5), "    ERROR:  Error Code: 5");
  EXPECT_EQ(console.RowText(5).substr(4, 22), "ERROR:  Error Code: 5 ");
  EXPECT_EQ(TrimmedRow(console, 10), "T  N36 12.000");
  EXPECT_EQ(TrimmedRow(console, 12), "Error file written.");
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 1);
  EXPECT_EQ(ReadFile(kErrorReportName),
            "Handler 2\r\nError Code: 5 \r\nData record line length: 13 \r\nT  N36 12.000\r\n"
            "WayPointRecord: 2 \r\nTrackLogRecord: 40000 \r\nCommentLineRecord: 3 \r\n");
}

// An empty record still takes up its own line in the report, after a length of 0, so the three
// counts stay on the same lines as in a full report.
TEST(SecondErrorTrap, EmptyRecordLineGivesEmptyRowAndEmptyReportLine) {
  ScratchDir dir;
  Console console;
  Screen screen(console);
  SecondErrorTrap(kInputPastEndOfFile, Pass1State{}, screen);
  EXPECT_EQ(TrimmedRow(console, 5), "    ERROR:  Error Code: 62");
  EXPECT_EQ(TrimmedRow(console, 10), "");
  EXPECT_EQ(TrimmedRow(console, 12), "Error file written.");
  EXPECT_EQ(ReadFile(kErrorReportName),
            "Handler 2\r\nError Code: 62 \r\nData record line length: 0 \r\n\r\n"
            "WayPointRecord: 0 \r\nTrackLogRecord: 0 \r\nCommentLineRecord: 0 \r\n");
}

TEST(ErrorTraps, AFailureInsideATrapEndsWithTheStandardMessage) {
  using Trap = void (*)(int, const Pass1State&, Screen&, const ReportPlace&);
  // A function pointer carries no default arguments, so the ReportPlace that the other tests leave
  // out has to be passed here.
  for (Trap trap : {&FirstErrorTrap, &SecondErrorTrap}) {
    ScratchDir dir;
    // A directory under the report's name makes opening the file fail whatever the user's rights,
    // root included.
    std::filesystem::create_directory(kErrorReportName);
    Console console;
    Screen screen(console);
    trap(kInputPastEndOfFile, Pass1State{}, screen, ReportPlace{});
    EXPECT_EQ(TrimmedRow(console, 6), "Path/File access error");
    EXPECT_EQ(console.row(), 7);
    EXPECT_TRUE(std::filesystem::is_directory(kErrorReportName));
  }
}

}  // namespace
}  // namespace wegplot
