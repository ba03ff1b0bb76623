#include "control/screen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/failure.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::TrimmedRow;

TEST(DrawStaticScreen, DefaultSettingsFillEveryFixedCell) {
  Console console;
  Screen screen(console);
  screen.Clear();
  screen.DrawStaticScreen(Settings{});
  const std::string title = "Garmin Route/Waypoint/Tracklog --> DXF Conversion";
  EXPECT_EQ(TrimmedRow(console, 1), std::string(14, ' ') + title + std::string(6, ' ') + "Ver. 1.1");
  EXPECT_EQ(TrimmedRow(console, 2),
            std::string(13, ' ') + "+ + + + + + + + + + + + + + + + + + + + + + + + + +");
  EXPECT_EQ(TrimmedRow(console, 3), "");
  EXPECT_EQ(TrimmedRow(console, 5), "Processing:" + std::string(23, ' ') + "Parameters:");
  EXPECT_EQ(TrimmedRow(console, 7),
            "    Comment  Record:" + std::string(19, ' ') + "Conversion Units:   Statute Miles");
  EXPECT_EQ(TrimmedRow(console, 9),
            "    Waypoint Record:" + std::string(19, ' ') + "Map Scale Factor:   1: 1");
  EXPECT_EQ(TrimmedRow(console, 11),
            "    Tracklog Record:" + std::string(19, ' ') + "Plotting: POINT w/connecting lines.");
  EXPECT_EQ(TrimmedRow(console, 13),
            "    Route(s) Record:" + std::string(19, ' ') + "Distances per WGS-84 Ellipsoid Model");
  for (int row : {4, 6, 8, 10, 12, 14, 17, 20, 25}) EXPECT_EQ(TrimmedRow(console, row), "");
  // The scale number stands in the free-format form: sign position at 62.
  EXPECT_EQ(console.RowText(9).substr(61, 3), " 1 ");
  EXPECT_EQ(console.bells(), 0);
}

TEST(DrawStaticScreen, SettingsShowWhereTheyBelong) {
  Console console;
  Screen screen(console);
  screen.Clear();
  Settings s;
  s.units = &kDistanceUnits[1];
  s.scale_denominator = 25000;
  s.track_mark = TrackMark::kCircle;
  s.connect_lines = false;
  screen.DrawStaticScreen(s);
  EXPECT_EQ(console.RowText(7).substr(39, 34), "Conversion Units:   Nautical Miles");
  EXPECT_EQ(TrimmedRow(console, 7).size(), 73u);
  EXPECT_EQ(console.RowText(9).substr(39), "Map Scale Factor:   1: 25000" + std::string(13, ' '));
  EXPECT_EQ(TrimmedRow(console, 11).substr(39), "Plotting: CIRCLE w/o connecting lines.");
  EXPECT_EQ(TrimmedRow(console, 11).size(), 77u);
}

TEST(Screen, EachCountStandsAtColumn22OfItsRow) {
  struct Case {
    Count count;
    int row;
  } cases[] = {{Count::kComments, 7}, {Count::kWaypoints, 9}, {Count::kTracks, 11},
               {Count::kRoutes, 13}};
  for (const Case& c : cases) {
    Console console;
    Screen screen(console);
    screen.CountRose(c.count, 9);
    screen.CountRose(c.count, 10);  // the longer count covers the shorter
    EXPECT_EQ(TrimmedRow(console, c.row), std::string(21, ' ') + " 10") << c.row;
    for (int row = 1; row <= kScreenRows; ++row) {
      if (row != c.row) {
        EXPECT_EQ(TrimmedRow(console, row), "") << row;
      }
    }
  }
}

TEST(Screen, ScaleRangeErrorOnTheBlankScreen) {
  struct Case {
    const char* value;
    const char* row2;
  } cases[] = {
      {"0", "Scale Range Error: < 0 >"},
      {"", "Scale Range Error: <  >"},
      {"ABC", "Scale Range Error: < ABC >"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Console console;
    Screen screen(console);
    screen.Clear();
    screen.ShowScaleRangeError(c.value);
    EXPECT_EQ(console.bells(), 1);
    EXPECT_EQ(TrimmedRow(console, 2), c.row2);
    EXPECT_EQ(TrimmedRow(console, 3), "Scale must be in the range of 0.1:1 to 1:1,000,000.");
    EXPECT_EQ(console.row(), 5);
    EXPECT_EQ(console.column(), 1);
  }
}

TEST(Screen, TheStandardFailureMessageStandsOnALineOfItsOwn) {
  Console console;
  Screen screen(console);
  screen.ShowStandardFailureMessage(kOverflow);
  EXPECT_EQ(TrimmedRow(console, 1), "Overflow");
  console.WriteText("open line");
  screen.ShowStandardFailureMessage(kPermissionDenied);
  EXPECT_EQ(TrimmedRow(console, 3), "Permission denied");
  EXPECT_EQ(console.row(), 4);
  EXPECT_EQ(console.column(), 1);
}

// The closing notice names the fixed files only when the run uses them: a
// run on named files says where its files are instead.
TEST(Screen, ClosingNoticeSaysWhereTheFilesAre) {
  for (const bool named : {false, true}) {
    Console console;
    Screen screen(console);
    if (named) screen.NameFiles("trip.gpx", "trip.dxf");
    screen.ShowClosingBanner();
    EXPECT_EQ(TrimmedRow(console, 20), named ? kNamedClosingNoticeLine1 : kClosingNoticeLine1);
    EXPECT_EQ(TrimmedRow(console, 21), named ? kNamedClosingNoticeLine2 : kClosingNoticeLine2);
    EXPECT_EQ(TrimmedRow(console, 22), "WEGPLOT Ver. 1.1");
    for (const auto line : {kNamedClosingNoticeLine1, kNamedClosingNoticeLine2}) {
      EXPECT_LE(line.size(), 80u);
    }
  }
}

// What a screen call sequence leaves: every cell, the cursor and the bells.
struct Shown {
  ScreenCells cells;
  int row;
  int column;
  std::int64_t bells;
  bool operator==(const Shown&) const = default;
};

// Counts that rise in turns and then something else on the screen: held
// back on plain output, written at once on the model alone, they end the
// same, cell for cell and with the cursor where the last count left it.
TEST(Screen, CountsHeldBackEndAsIfEachWereWritten) {
  using Then = void (*)(Screen&);
  const Then endings[] = {
      [](Screen&) {},  // the screen goes, as at the end of a run
      [](Screen& s) { s.ShowInterrupted(); },
      [](Screen& s) { s.ShowStandardFailureMessage(kDiskFull); },
      [](Screen& s) { s.ShowDrawingStarted(); },
      [](Screen& s) { s.ShowNoValidData(); },
      [](Screen& s) { s.ShowFirstTrapError(kDiskFull); },
      [](Screen& s) { s.ShowSecondTrapError(kOverflow); },
  };
  auto run = [](ConsoleOutput output, int fd, int steps, Then ending) {
    Console console(output, fd);
    {
      Screen screen(console);
      screen.Clear();
      screen.DrawStaticScreen(Settings{});
      std::int64_t counts[4] = {};
      for (int i = 0; i < steps; ++i) {
        // Mostly track points, now and then another kind, so that the last
        // to rise changes.
        const int kind = i % 7 == 3 ? i % 4 : 2;
        screen.CountRose(static_cast<Count>(kind), ++counts[kind]);
      }
      ending(screen);
    }
    return Shown{console.model().cells, console.row(), console.column(), console.bells()};
  };
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  for (int steps : {0, 1, 2, 4, 5, 1000, 12345}) {
    for (const Then ending : endings) {
      const Shown each = run(ConsoleOutput::kNone, null_fd, steps, ending);
      const Shown held = run(ConsoleOutput::kPlain, null_fd, steps, ending);
      EXPECT_EQ(held, each) << steps << " counts";
    }
  }
  ::close(null_fd);
}

TEST(Console, WantsChangesWhereTheyAreSeenAtOnce) {
  Console model_only;
  EXPECT_TRUE(model_only.WantsChanges());
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  Console plain(ConsoleOutput::kPlain, null_fd);
  EXPECT_FALSE(plain.WantsChanges());
  // A terminal that has been shown nothing yet is due for its first update.
  Console terminal(ConsoleOutput::kTerminal, null_fd);
  EXPECT_TRUE(terminal.WantsChanges());
  terminal.Finish();
  EXPECT_FALSE(terminal.WantsChanges());
  ::close(null_fd);
}

}  // namespace
}  // namespace wegplot
