/*
 * Checks that lines arriving in any mix of kinds come out as comments, waypoints, routes and
 * tracks. Order feeds a list of short lines to a SectionOrder, commits what Finish returns and
 * reads the file back as one string. The table sets inputs already in that order, which need no
 * rebuilding, against inputs where a line comes too late for its place.
 */
#include "gpx/section_order.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"

namespace wegplot::gpx {
namespace {

using testing::ReadFile;
using testing::ScratchDir;

// Lines are named by kind and number: "W1" a waypoint, "R1" a route header
// with its points "P1a", "C1" a track comment with its points "T1a".
struct Ordered {
  std::string text;  // the lines joined by '/', without CR LF
  // True when a line came after one of a kind that belongs behind it, such as a waypoint after a
  // track.
  bool rebuilt = false;
};

Ordered Order(const std::vector<std::string>& lines) {
  ScratchDir dir;
  Diagnostics diag;
  SectionOrder sections(".", "WEG.DAT", diag);
  sections.AddComment("#");
  for (const std::string& line : lines) {
    // The first letter alone picks the call. Points carry no link to their header, so they belong
    // to the route or track begun last.
    switch (line[0]) {
      case 'W': sections.AddWaypoint(line); break;
      case 'R': sections.BeginRoute(line); break;
      case 'P': sections.AddRoutePoint(line); break;
      case 'C': sections.BeginTrack(line); break;
      case 'T': sections.AddTrackPoint(line); break;
    }
  }
  sections.Finish().CommitAs("WEG.DAT", false);
  Ordered result{ReadFile("WEG.DAT"), sections.rebuilt()};
  std::string& text = result.text;
  // Each turn replaces one CR LF, so the search ends: "#\r\nW1\r\n" becomes "#/W1/".
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "/");
  return result;
}

TEST(SectionOrder, PutsEveryKindInItsPlaceKeepingTheOrderWithinEachKind) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* text;
    bool rebuilt;
  };
  // The "Route Data" and "E  END OF ROUTES" lines are not in the input. They must appear once
  // around all routes, even when the routes arrive in two groups, and not at all without routes. A
  // late point such as P1b still joins its route after W2 has come between.
  const Case cases[] = {
      {"nothing", {}, "#/", false},
      {"waypoints only", {"W1", "W2"}, "#/W1/W2/", false},
      {"schema order streams through",
       {"W1", "R1", "P1a", "R2", "C1", "T1a", "T1b", "C2", "T2a"},
       "#/W1/Route Data/R1/P1a/R2/E  END OF ROUTES/C1/T1a/T1b/C2/T2a/", false},
      {"tracks without routes", {"W1", "C1", "T1a"}, "#/W1/C1/T1a/", false},
      {"routes end the file", {"R1", "P1a"}, "#/Route Data/R1/P1a/E  END OF ROUTES/", false},
      {"a waypoint after a track",
       {"C1", "T1a", "W1"}, "#/W1/C1/T1a/", true},
      {"a waypoint after a route",
       {"W1", "R1", "P1a", "W2", "P1b"},
       "#/W1/W2/Route Data/R1/P1a/P1b/E  END OF ROUTES/", true},
      {"a route after a track, none before",
       {"W1", "C1", "T1a", "R1", "P1a", "C2", "T2a"},
       "#/W1/Route Data/R1/P1a/E  END OF ROUTES/C1/T1a/C2/T2a/", true},
      {"two files in schema order one after the other",
       {"W1", "R1", "P1a", "C1", "T1a", "W2", "R2", "P2a", "C2", "T2a"},
       "#/W1/W2/Route Data/R1/P1a/R2/P2a/E  END OF ROUTES/C1/T1a/C2/T2a/", true},
  };
  for (const Case& c : cases) {
    const Ordered ordered = Order(c.lines);
    EXPECT_EQ(ordered.text, c.text) << c.what;
    EXPECT_EQ(ordered.rebuilt, c.rebuilt) << c.what;
  }
}

}  // namespace
}  // namespace wegplot::gpx
