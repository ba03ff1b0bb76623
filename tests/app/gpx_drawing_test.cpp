// A GPX drawn in one step, through the binary: its runs, layers, elevations,
// labels and positions, in the plane and in a coordinate system, flat and
// with --3d; the usage errors of --track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/cs2cs.h"
#include "support/dxf_groups.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::Entity;
using testing::Position;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

testing::Outcome Wegplot(const std::string& args) {
  return testing::RunWithErrors(std::string(WEGPLOT_BINARY) + " " + args);
}

std::string Fixture() { return ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/tests/gpx/two_tracks.gpx"); }

constexpr const char* kFirstLayer = "TRACK-TOUR_D_ARGER___2___ODD__";

// The fixture's track points in file order: each segment's, with the
// elevation the fill gives them; its waypoint and route points.
struct Point {
  Position at;
  int segment;
  double elevation;
};
const std::vector<Point> kTrackPoints = {
    {{47.2100000000001, 8.8100000000001}, 0, 410.25},  // the later one of its segment
    {{47.2110000000002, 8.8120000000002}, 0, 410.25},
    {{47.2120000000003, 8.8140000000003}, 0, 410.25},  // the earlier one
    {{47.2200000000004, 8.8200000000004}, 1, 0},       // a segment without any
    {{47.2210000000005, 8.8220000000005}, 1, 0},
    {{47.2300000000008, 8.8300000000008}, 2, 600},
    {{47.2310000000009, 8.8320000000009}, 2, 610.5},
    {{47.2320000000010, 8.8340000000010}, 3, 0},
};
const std::vector<Point> kOtherPoints = {
    {{47.2345678912345, 8.8765432198765}, -1, 512.5},  // the waypoint
    {{47.2050000000006, 8.8050000000006}, -1, 406},    // the route's
    {{47.2060000000007, 8.8070000000007}, -1, 406},
};
const char* const kSegmentLayers[] = {kFirstLayer, kFirstLayer, "TRACK-2", "TRACK-2"};

std::vector<std::string> LayerTable(const testing::Groups& groups) {
  std::vector<std::string> names;
  for (const Entity& e : testing::Section(groups, "TABLES")) {
    if (e.name == "LAYER") names.push_back(e.Value("2"));
  }
  return names;
}

// Two tracks of two segments each, in every mode: the layers, the runs
// (no line or polyline from one segment to the next), the elevations, the
// whole labels, and with --crs the positions against cs2cs to 1 mm.
TEST(GpxDrawing, RunsLayersElevationsLabelsAndPositions) {
  const bool cs2cs = testing::Cs2csAvailable();
  const struct {
    const char* options;
    const char* system;  // for cs2cs; none in the plane
    double millimetre;   // in the drawing's unit
    bool three_d;
  } cases[] = {
      {"units=km", nullptr, 0, false},
      {"units=ft scale=100 --3d", nullptr, 0, true},
      {"--crs=EPSG:2056", "EPSG:2056", 0.001, false},
      {"--crs=EPSG:2056 --3d", "EPSG:2056", 0.001, true},
      {"--crs=utm --3d", "EPSG:32632", 0.001, true},
      {"--crs=EPSG:2263 --3d", "EPSG:2263", 0.001 / 0.3048006096012192, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    ScratchDir dir;
    WriteFile("two.gpx", Fixture());
    const testing::Outcome run = Wegplot(std::string("-i two.gpx -o two.dxf ") + c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("6 points without <ele>") != std::string::npos, c.three_d) << run.err;
    const testing::Groups groups = testing::ParseGroups(ReadFile("two.dxf"));
    EXPECT_EQ(LayerTable(groups), (std::vector<std::string>{"0", "WAYPOINT", kFirstLayer,
                                                            "TRACK-2", "ROUTE-4"}));
    const std::vector<Entity> entities = testing::Section(groups, "ENTITIES");

    // Each mark at its track point, on its track's layer, at its elevation.
    const double metre = c.system == nullptr ? (c.three_d ? 3.2808 / 100 : 0.001)
                         : std::string(c.system) == "EPSG:2263" ? 1 / 0.3048006096012192
                                                                : 1;
    std::vector<const Entity*> marks, labels, lines, polylines;
    std::vector<std::vector<const Entity*>> vertices;
    for (const Entity& e : entities) {
      const std::string layer = e.Value("8");
      if (e.name == "POINT" && layer.rfind("TRACK-", 0) == 0) marks.push_back(&e);
      if (e.name == "TEXT" && layer != "?") labels.push_back(&e);
      if (e.name == "LINE" && layer.rfind("TRACK-", 0) == 0) lines.push_back(&e);
      if (e.name == "POLYLINE") polylines.push_back(&e), vertices.emplace_back();
      if (e.name == "VERTEX") vertices.back().push_back(&e);
      // Z groups in 3D alone (a polyline's elevation point is 0 either way,
      // and a route's title stands on the drawing's edge).
      const bool has_z = e.Value("30") != "?";
      if (e.name == "POLYLINE" || e.name == "SEQEND") continue;
      if (!c.three_d) {
        EXPECT_FALSE(has_z) << e.name;
      } else if (e.name != "TEXT") {
        EXPECT_TRUE(has_z) << e.name;
      }
    }
    ASSERT_EQ(marks.size(), kTrackPoints.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(marks[i]->Value("8"), kSegmentLayers[kTrackPoints[i].segment]) << i;
      if (c.three_d) {
        EXPECT_NEAR(marks[i]->Number("30"), kTrackPoints[i].elevation * metre,
                    1e-6 * std::max(1.0, kTrackPoints[i].elevation * metre)) << i;
      }
    }

    // The labels whole, in the drawing's code page; the route's title.
    std::vector<std::string> texts;
    for (const Entity* e : labels) texts.push_back(e->Value("1"));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Gipfelkreuz \"Hohe Rone\", 1229 m \xFC" "ber Meer, Aussicht bis zum S\xE4ntis",
                         "ROUTE: Boat", "Pier 1", "Pier 2"}));

    // The runs: in the plane a LINE between points of one segment only; in a
    // coordinate system one POLYLINE per segment of two points or more.
    auto point_of = [&](double x, double y) {
      for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i]->Number("10") == x && marks[i]->Number("20") == y) return static_cast<int>(i);
      }
      return -1;
    };
    if (c.system == nullptr) {
      ASSERT_EQ(lines.size(), 4u);
      EXPECT_TRUE(polylines.empty());
      for (const Entity* line : lines) {
        const int from = point_of(line->Number("10"), line->Number("20"));
        const int to = point_of(line->Number("11"), line->Number("21"));
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        EXPECT_EQ(from, to + 1);
        EXPECT_EQ(kTrackPoints[static_cast<std::size_t>(from)].segment,
                  kTrackPoints[static_cast<std::size_t>(to)].segment);
      }
      continue;
    }
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(polylines.size(), 3u);
    const std::size_t run_sizes[] = {3, 2, 2};
    std::size_t first = 0;
    for (std::size_t r = 0; r < polylines.size(); ++r) {
      EXPECT_EQ(polylines[r]->Value("70"), c.three_d ? "8" : "?");
      ASSERT_EQ(vertices[r].size(), run_sizes[r]);
      for (std::size_t v = 0; v < vertices[r].size(); ++v) {
        const Entity& vertex = *vertices[r][v];
        EXPECT_EQ(vertex.Value("8"), polylines[r]->Value("8"));
        EXPECT_EQ(vertex.Value("70"), c.three_d ? "32" : "?");
        EXPECT_EQ(point_of(vertex.Number("10"), vertex.Number("20")),
                  static_cast<int>(first + v));
      }
      first += run_sizes[r];
    }
    if (!cs2cs) continue;
    // Every drawn position against cs2cs on the GPX's own numbers.
    std::vector<Position> want;
    for (const Point& p : kOtherPoints) want.push_back(p.at);
    for (const Point& p : kTrackPoints) want.push_back(p.at);
    const std::vector<testing::Projected> projected = testing::Cs2cs(c.system, want);
    ASSERT_EQ(projected.size(), want.size());
    std::vector<const Entity*> drawn;
    for (const Entity& e : entities) {
      if (e.name == "POINT" && e.Value("8") == "WAYPOINT") drawn.push_back(&e);
    }
    for (const Entity& e : entities) {
      if (e.name == "CIRCLE" && e.Value("8") == "ROUTE-4") drawn.push_back(&e);
    }
    drawn.insert(drawn.end(), marks.begin(), marks.end());
    ASSERT_EQ(drawn.size(), want.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_NEAR(drawn[i]->Number("10"), projected[i].easting, c.millimetre) << i;
      EXPECT_NEAR(drawn[i]->Number("20"), projected[i].northing, c.millimetre) << i;
    }
  }
}

// --track draws one track and keeps the waypoints and routes; one beyond
// the count is a usage error that writes nothing.
TEST(GpxDrawing, OneTrackAndTheUsageErrorBeyondTheCount) {
  ScratchDir dir;
  WriteFile("two.gpx", Fixture());
  testing::Outcome run = Wegplot("-i two.gpx -o two.dxf --track 2 --crs=EPSG:2056");
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::Groups groups = testing::ParseGroups(ReadFile("two.dxf"));
  EXPECT_EQ(LayerTable(groups), (std::vector<std::string>{"0", "WAYPOINT", "TRACK-2", "ROUTE-4"}));
  int marks = 0, waypoints = 0, route_points = 0;
  for (const Entity& e : testing::Section(groups, "ENTITIES")) {
    if (e.name == "POINT") (e.Value("8") == "TRACK-2" ? marks : waypoints) += 1;
    if (e.name == "CIRCLE" && e.Value("8") == "ROUTE-4") ++route_points;
  }
  EXPECT_EQ(marks, 3);
  EXPECT_EQ(waypoints, 1);
  EXPECT_EQ(route_points, 2);

  WriteFile("old.dxf", "an earlier drawing");
  run = Wegplot("-i two.gpx -o old.dxf --track=3");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "wegplot: --track 3: two.gpx holds only 2 tracks\n"
                     "Try 'wegplot --help' for more information.\n");
  EXPECT_EQ(ReadFile("old.dxf"), "an earlier drawing");
  EXPECT_EQ(testing::DirectoryListing(),
            (std::vector<std::string>{"old.dxf", "two.dxf", "two.gpx", "two.prj"}));
}

}  // namespace
}  // namespace wegplot
