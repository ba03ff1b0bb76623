#include "drawing/georeferenced_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drawing/crs_pass.h"
#include "drawing/plane_pass.h"
#include "drawing/projection.h"
#include "platform/failure.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "support/dxf_groups.h"
#include "support/failure_code.h"
#include "support/loaded_proj.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::Entity;
using testing::Groups;
using testing::LoadedProj;
using testing::ParseGroups;
using testing::Section;

// What outlives Draw: the scratch directory and the drawing object are gone once it returns, so
// the bytes, count and box are handed back by value.
struct Made {
  std::string dxf;
  std::int64_t outside = 0;
  ProjectedBox box;
};

Made Draw(const std::string& point_file, const char* crs_text, DrawingStyle style = {}) {
  testing::ScratchDir dir;
  const CrsTransform crs(LoadedProj(), crs_text);
  GeoreferencedDrawing drawing(crs, style, ".");
  InputFile in(InputFile::FromMemory{}, point_file);
  PointFileReader reader(in);
  std::string failed;
  ReadGeoreferenced(reader, crs, drawing, failed, 1);
  {
    OutputFile out("OUT.DXF");
    drawing.Write(out);
    out.Close();
  }
  return {testing::ReadFile("OUT.DXF"), drawing.OutsideAreaOfUse(), drawing.Box()};
}

// Transforms one position in place. Longitude goes in as x and latitude as y, the reverse of the
// parameter order: (47, 8.5) starts as x = 8.5, y = 47. The result of 1 is the count for a single
// position.
std::pair<double, double> Project(const char* crs_text, double latitude, double longitude) {
  const CrsTransform crs(LoadedProj(), crs_text);
  double x = longitude, y = latitude;
  EXPECT_EQ(crs.Transform(&x, &y, 1), 1u);
  return {x, y};
}

// Seven positions, as the title has none. The order matters: the third T follows R2, so with lines
// on it is joined to that route waypoint and not to the second T. Tests below repeat these
// positions and must change with them.
const char* const kMixed =
    "T, 47 , 8.5 \r\n"
    "T, 47.01 , 8.52 \r\n"
    "W, 47.02 , 8.49 ,HUT\r\n"
    "Title,LAKE LOOP, 1 \r\n"
    "R, 47.03 , 8.53 ,R1\r\n"
    "R, 47.04 , 8.51 ,R2\r\n"
    "T, 47.05 , 8.54 \r\n"
    "T, 47.06 , 8.55 \r\n";

bool Near(double got, std::pair<double, double> want_xy, bool x, double tolerance = 1e-6) {
  return std::abs(got - (x ? want_xy.first : want_xy.second)) <= tolerance;
}

TEST(GeoreferencedDrawing, HeaderSaysWhatAUnitIsAndHoldsTheProjectedExtents) {
  const Made made = Draw(kMixed, "EPSG:2263");
  const Groups groups = ParseGroups(made.dxf);
  auto header_value = [&](const std::string& variable, std::size_t nth = 1) {
    for (std::size_t i = 0; i + nth < groups.size(); ++i) {
      if (groups[i].first == "9" && groups[i].second == variable) return groups[i + nth].second;
    }
    return std::string("?");
  };
  EXPECT_EQ(header_value("$INSUNITS"), "21");
  EXPECT_EQ(header_value("$MEASUREMENT"), "0");
  EXPECT_EQ(header_value("$DWGCODEPAGE"), "ANSI_1252");
  double x_low = 1e300, x_high = -1e300, y_low = 1e300, y_high = -1e300;
  for (auto [lat, lon] : {std::pair{47.0, 8.5}, {47.01, 8.52}, {47.02, 8.49}, {47.03, 8.53},
                          {47.04, 8.51}, {47.05, 8.54}, {47.06, 8.55}}) {
    const auto [x, y] = Project("EPSG:2263", lat, lon);
    x_low = std::min(x_low, x), x_high = std::max(x_high, x);
    y_low = std::min(y_low, y), y_high = std::max(y_high, y);
  }
  EXPECT_NEAR(std::stod(header_value("$EXTMIN", 1)), x_low, 1e-6);
  EXPECT_NEAR(std::stod(header_value("$EXTMIN", 2)), y_low, 1e-6);
  EXPECT_NEAR(std::stod(header_value("$EXTMAX", 1)), x_high, 1e-6);
  EXPECT_NEAR(std::stod(header_value("$EXTMAX", 2)), y_high, 1e-6);
  EXPECT_NEAR(made.box.x_high, x_high, 1e-9);
  // Every position lies far outside Long Island's area of use.
  EXPECT_EQ(made.outside, 7);
  EXPECT_EQ(made.dxf.substr(made.dxf.size() - 19), "0\r\nENDSEC\r\n0\r\nEOF\r\n");

  const std::vector<Entity> tables = Section(groups, "TABLES");
  std::vector<std::pair<std::string, std::string>> layers;
  for (const Entity& e : tables) {
    if (e.name == "LAYER") layers.push_back({e.Value("2"), e.Value("62")});
  }
  const std::vector<std::pair<std::string, std::string>> want_layers = {
      {"0", "7"}, {"WAYPOINT", "1"}, {"TRACK", "5"}, {"ROUTE-1", "3"}};
  EXPECT_EQ(layers, want_layers);
  // Each table counts its entries: one line type, the layers, one style.
  std::vector<std::pair<std::string, int>> counted;  // the table, its count
  std::vector<int> entries;
  for (const Entity& e : tables) {
    if (e.name == "TABLE") {
      counted.push_back({e.Value("2"), std::stoi(e.Value("70"))});
      entries.push_back(0);
    } else if (e.name != "ENDTAB" && !entries.empty()) {
      ++entries.back();
    }
  }
  const std::vector<std::pair<std::string, int>> want_counted = {{"LTYPE", 1}, {"LAYER", 4}, {"STYLE", 1}};
  EXPECT_EQ(counted, want_counted);
  EXPECT_EQ(entries, (std::vector<int>{1, 4, 1}));
}

// The entities of the mixed records with lines on: each run of joined track
// points one POLYLINE (the second starts at the route waypoint its first
// point is joined to), then the records' own entities; sizes from the
// larger projected span.
TEST(GeoreferencedDrawing, TrackRunsArePolylinesAndTheRestIsAsInThePlaneDrawing) {
  const Made made = Draw(kMixed, "EPSG:32632");
  const std::vector<Entity> entities = Section(ParseGroups(made.dxf), "ENTITIES");
  std::vector<std::string> names;
  for (const Entity& e : entities) names.push_back(e.name + " " + e.Value("8"));
  // The polylines come ahead of the entities of the single records. The indexes used further down
  // count in this list: 12 is the waypoint's label, 14 the route title, 19 the route line.
  const std::vector<std::string> want = {
      "POLYLINE TRACK", "VERTEX TRACK",    "VERTEX TRACK",    "SEQEND TRACK",
      "POLYLINE TRACK", "VERTEX TRACK",    "VERTEX TRACK",    "VERTEX TRACK",
      "SEQEND TRACK",   "POINT TRACK",     "POINT TRACK",     "POINT WAYPOINT",
      "TEXT WAYPOINT",  "CIRCLE WAYPOINT", "TEXT ROUTE-1",    "CIRCLE ROUTE-1",
      "TEXT ROUTE-1",   "CIRCLE ROUTE-1",  "TEXT ROUTE-1",    "LINE ROUTE-1",
      "POINT TRACK",    "POINT TRACK"};
  EXPECT_EQ(names, want);

  const auto t1 = Project("EPSG:32632", 47.0, 8.5);
  const auto t2 = Project("EPSG:32632", 47.01, 8.52);
  const auto r2 = Project("EPSG:32632", 47.04, 8.51);
  const auto t3 = Project("EPSG:32632", 47.05, 8.54);
  const auto t4 = Project("EPSG:32632", 47.06, 8.55);
  // R2 stands between t2 and t3 because the second run starts there; the plain waypoint HUT
  // belongs to no run.
  const std::vector<std::pair<double, double>> vertices = {t1, t2, r2, t3, t4};
  std::size_t v = 0;
  for (const Entity& e : entities) {
    if (e.name != "VERTEX") continue;
    // Stops before an extra vertex would index past the list; the count after the loop catches too
    // few.
    ASSERT_LT(v, vertices.size());
    EXPECT_TRUE(Near(e.Number("10"), vertices[v], true)) << v;
    EXPECT_TRUE(Near(e.Number("20"), vertices[v], false)) << v;
    ++v;
  }
  EXPECT_EQ(v, vertices.size());
  // Group 66 set to 1 announces that VERTEX entities follow the POLYLINE.
  EXPECT_EQ(entities[0].Value("66"), "1");

  // Sizes scale with the larger span. For a span of 10000 the waypoint circle has radius 50, its
  // label height 150, the route title height 225 and the route waypoint circle radius 5.
  const double reference = std::max(made.box.x_high - made.box.x_low, made.box.y_high - made.box.y_low);
  EXPECT_NEAR(entities[13].Number("40"), reference * 0.005, 1e-6);  // waypoint circle
  EXPECT_NEAR(entities[12].Number("40"), reference * 0.015, 1e-6);  // its label
  EXPECT_EQ(entities[12].Value("1"), "HUT");
  EXPECT_EQ(entities[14].Value("1"), "ROUTE: LAKE LOOP");
  // The title starts 40 percent of the way across the box, on its lower edge.
  EXPECT_NEAR(entities[14].Number("10"), made.box.x_low + (made.box.x_high - made.box.x_low) * 0.4, 1e-6);
  EXPECT_NEAR(entities[14].Number("20"), made.box.y_low, 1e-6);
  EXPECT_NEAR(entities[14].Number("40"), reference * 0.015 * 1.5, 1e-6);
  EXPECT_NEAR(entities[15].Number("40"), reference * 0.0005, 1e-6);  // route waypoint circle
  // The route line from the second route waypoint back to the first.
  const auto r1 = Project("EPSG:32632", 47.03, 8.53);
  // A joining line runs from the current point in groups 10 and 20 back to the previous one in 11
  // and 21.
  EXPECT_TRUE(Near(entities[19].Number("10"), r2, true));
  EXPECT_TRUE(Near(entities[19].Number("11"), r1, true));
  EXPECT_TRUE(Near(entities[19].Number("21"), r1, false));
  EXPECT_EQ(made.outside, 0);
}

// Lines off: no polyline; crosses of two LINEs, 2 x MarkSize each way; a
// route waypoint after track points is joined only to route waypoints.
TEST(GeoreferencedDrawing, LinesOffAndCrosses) {
  DrawingStyle style;
  style.connect_lines = false;
  style.track_symbol = TrackSymbol::kCross;
  // The unknown X record between the two route waypoints adds no entity and does not break the
  // join from R2 to R1.
  const Made made = Draw(
      "T, 47 , 8.5 \r\nT, 47.01 , 8.52 \r\nTitle,A, 2 \r\nR, 47.03 , 8.53 ,R1\r\n"
      "X,junk\r\nR, 47.04 , 8.51 ,R2\r\n",
      "EPSG:32632", style);
  const std::vector<Entity> entities = Section(ParseGroups(made.dxf), "ENTITIES");
  std::vector<std::string> names;
  for (const Entity& e : entities) names.push_back(e.name + " " + e.Value("8"));
  const std::vector<std::string> want = {
      "LINE TRACK",     "LINE TRACK",   "LINE TRACK",     "LINE TRACK",   "TEXT ROUTE-2",
      "CIRCLE ROUTE-2", "TEXT ROUTE-2", "CIRCLE ROUTE-2", "TEXT ROUTE-2", "LINE ROUTE-2"};
  EXPECT_EQ(names, want);
  const auto t1 = Project("EPSG:32632", 47.0, 8.5);
  // With a span of 10000 the mark is 5, so each stroke reaches 10 to either side of the point. The
  // first LINE is the horizontal stroke, the second the vertical one.
  const double mark = std::max(made.box.x_high - made.box.x_low, made.box.y_high - made.box.y_low) * 0.0005;
  EXPECT_NEAR(entities[0].Number("10"), t1.first - 2 * mark, 1e-6);
  EXPECT_NEAR(entities[0].Number("11"), t1.first + 2 * mark, 1e-6);
  EXPECT_NEAR(entities[1].Number("21"), t1.second + 2 * mark, 1e-6);
}

// In the last batch, read with the rest; or in a batch transformed on a
// worker while later ones are read; alone or with workers.
TEST(GeoreferencedDrawing, APositionProjCannotTransformFailsWithItsRecord) {
  std::string many;
  for (std::size_t i = 0; i < GeoreferencedDrawing::kBatchPositions + 9000; ++i) many += "T, 47 , 8.5 \r\n";
  std::string later;
  for (std::size_t i = 0; i < 3 * GeoreferencedDrawing::kBatchPositions; ++i) later += "T, 47.5 , 9 \r\n";
  const std::string cases[] = {"T, 47 , 8.5 \r\nW, 95 , 8 ,TOP\r\nT, 47 , 8 \r\n",
                               many + "W, 95 , 8 ,TOP\r\n" + later};
  for (const int threads : {1, 4}) {
    for (const std::string& points : cases) {
      testing::ScratchDir dir;
      const CrsTransform crs(LoadedProj(), "EPSG:32632", threads);
      GeoreferencedDrawing drawing(crs, {}, ".");
      InputFile in(InputFile::FromMemory{}, points);
      PointFileReader reader(in);
      std::string failed;
      EXPECT_EQ(testing::CodeOf([&] { ReadGeoreferenced(reader, crs, drawing, failed, threads); }), kIllegalFunctionCall);
      EXPECT_EQ(failed, "W, 95 , 8 ,TOP");
      EXPECT_TRUE(testing::DirectoryListing().empty());
    }
  }
}

// Batches of positions: more than one batch, the extents over all of them.
TEST(GeoreferencedDrawing, ExtentsOverManyBatches) {
  std::string points;
  // Three full batches and a short one of five positions.
  const int count = 3 * static_cast<int>(GeoreferencedDrawing::kBatchPositions) + 5;
  ProjectedBox want{1e300, -1e300, 1e300, -1e300};
  const CrsTransform swiss(LoadedProj(), "EPSG:2056");
  for (int i = 0; i < count; ++i) {
    const std::string latitude = std::to_string(46.0 + i * 0.0005);
    // The factor 37 modulo 101 scatters the longitudes, 7.00, 7.37, 7.74, 7.10 and so on, while
    // the latitudes climb steadily through the batches.
    const std::string longitude = std::to_string(7.0 + (i * 37 % 101) * 0.01);
    points += "T, " + latitude + " , " + longitude + " \r\n";
    // Parsed from the record's own text, so the rounding to six decimals by std::to_string is in
    // the expected value too.
    double x = std::stod(longitude), y = std::stod(latitude);
    ASSERT_EQ(swiss.Transform(&x, &y, 1), 1u);
    want = {std::min(want.x_low, x), std::max(want.x_high, x), std::min(want.y_low, y),
            std::max(want.y_high, y)};
  }
  const Made made = Draw(points, "EPSG:2056");
  EXPECT_NEAR(made.box.x_low, want.x_low, 1e-6);
  EXPECT_NEAR(made.box.x_high, want.x_high, 1e-6);
  EXPECT_NEAR(made.box.y_low, want.y_low, 1e-6);
  EXPECT_NEAR(made.box.y_high, want.y_high, 1e-6);
  std::size_t vertices = 0, from = 0;
  while ((from = made.dxf.find("VERTEX\r\n", from)) != std::string::npos) ++vertices, ++from;
  // All the track points form one joined run, so each gives exactly one VERTEX, with none lost or
  // doubled where batches meet.
  EXPECT_EQ(vertices, static_cast<std::size_t>(count));
}

// With a plot scale the entities carry the sizes of a plotted map: at
// 1:10000 in metres the waypoint's label 25 and circle 15, the route title
// 37.5, the route waypoints' circles 5.
TEST(GeoreferencedDrawing, APlotScaleSizesTheEntitiesAsOnPaper) {
  DrawingStyle style;
  style.plot_scale = 10000;
  std::vector<std::string> sizes;
  for (const Entity& e : Section(ParseGroups(Draw(kMixed, "EPSG:2056", style).dxf), "ENTITIES")) {
    if (e.name == "TEXT" || e.name == "CIRCLE") sizes.push_back(e.name + " " + e.Value("40"));
  }
  const std::vector<std::string> want = {"TEXT 25",  "CIRCLE 15", "TEXT 37.5", "CIRCLE 5",
                                         "TEXT 25",  "CIRCLE 5",  "TEXT 25"};
  EXPECT_EQ(sizes, want);
}

// Coordinates are rounded to six decimals, lose trailing zeros and never use an exponent, even at
// 1e13. 0.0000004 becomes 0 while 0.0000005 rounds up to 0.000001, and negative zero loses its
// sign.
TEST(GeoreferencedDrawing, CoordinateTexts) {
  const std::pair<double, const char*> cases[] = {
      {2680721.6291234, "2680721.629123"}, {-0.5, "-0.5"},  {12.0, "12"},
      {0.0, "0"},                          {-0.0, "0"},     {0.0000004, "0"},
      {0.0000005, "0.000001"},             {-1234.000001, "-1234.000001"},
      {1e13, "10000000000000"}, {-2.5e15, "-2500000000000000"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(CoordinateText(value), text) << value;
}


// --- the plane drawing against the drawing in a coordinate system --------

// What a drawing shows of its records, positions named by the record they
// stand at (its own mark: a track or waypoint POINT, a track cross or
// CIRCLE, a route waypoint's CIRCLE): the entities other than the joins in order,
// each run of joined track points as the records along it, and the route
// lines as the two records they join.
struct Shown {
  std::vector<std::string> entities;
  std::vector<std::vector<int>> track_runs;
  std::vector<std::pair<int, int>> route_lines;
};

Shown ShownBy(const std::string& dxf) {
  const std::vector<Entity> entities = Section(ParseGroups(dxf), "ENTITIES");
  std::map<std::pair<std::string, std::string>, int> record_at;
  std::vector<bool> cross(entities.size(), false);  // a stroke of a cross
  int records = 0;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const Entity& e = entities[i];
    const bool own_mark = e.name == "POINT" || (e.name == "CIRCLE" && e.Value("8") != "WAYPOINT");
    if (own_mark) record_at.emplace(std::make_pair(e.Value("10"), e.Value("20")), records++);
    // A horizontal TRACK stroke and a vertical one through the same point.
    if (i + 1 < entities.size() && e.name == "LINE" && e.Value("8") == "TRACK" &&
        e.Value("20") == e.Value("21") && entities[i + 1].name == "LINE" &&
        entities[i + 1].Value("10") == entities[i + 1].Value("11")) {
      record_at.emplace(std::make_pair(entities[i + 1].Value("10"), e.Value("20")), records++);
      cross[i] = cross[i + 1] = true;
    }
  }
  auto record = [&](const Entity& e, const char* x, const char* y) {
    const auto found = record_at.find({e.Value(x), e.Value(y)});
    return found == record_at.end() ? -1 : found->second;
  };
  Shown shown;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const Entity& e = entities[i];
    if (cross[i]) {
      shown.entities.push_back("cross stroke " + e.Value("8"));
    } else if (e.name == "POLYLINE") {
      shown.track_runs.emplace_back();
    } else if (e.name == "VERTEX") {
      shown.track_runs.back().push_back(record(e, "10", "20"));
    } else if (e.name == "SEQEND") {
    } else if (e.name == "LINE" && record(e, "10", "20") >= 0 && record(e, "11", "21") >= 0) {
      // A join, from the record back to the one before it.
      const int from = record(e, "11", "21");
      const int to = record(e, "10", "20");
      if (e.Value("8") != "TRACK") {
        shown.route_lines.push_back({from, to});
      } else if (!shown.track_runs.empty() && shown.track_runs.back().back() == from) {
        shown.track_runs.back().push_back(to);
      } else {
        shown.track_runs.push_back({from, to});
      }
    } else {
      shown.entities.push_back(e.name + " " + e.Value("8"));
    }
  }
  // Runs in the order the plane drawing meets them: the first record of each.
  std::sort(shown.track_runs.begin(), shown.track_runs.end());
  return shown;
}

// The same records drawn in the plane and in a coordinate system show the
// same entities in the same order: the plane's runs of track LINEs are the
// POLYLINEs, the route lines join the same records, and every mark and
// label stands one for one. A waypoint, a route header and an unknown
// record between track points break no run; a route waypoint does.
TEST(PlaneAgainstCrs, TheSameRecordsShowTheSameEntities) {
  const std::string points =
      "T, 47 , 8.5 \r\n"
      "T, 47.01 , 8.52 \r\n"
      "W, 47.02 , 8.49 ,HUT\r\n"
      "T, 47.015 , 8.53 \r\n"
      "X,junk\r\n"
      "Title,LAKE LOOP, 1 \r\n"
      "R, 47.03 , 8.531 ,R1\r\n"
      "R, 47.04 , 8.51 ,R2\r\n"
      "T, 47.05 , 8.54 \r\n"
      "T, 47.06 , 8.55 \r\n"
      "Title,BACK, 2 \r\n"
      "R, 47.07 , 8.56 ,R3\r\n"
      "T, 47.08 , 8.57 \r\n";
  const Projection projection = SetUpProjection(Extents{47.0, 47.08, 8.49, 8.57}, 1.0, 1);
  for (const TrackSymbol symbol : {TrackSymbol::kPoint, TrackSymbol::kCircle, TrackSymbol::kCross}) {
    for (const bool lines : {true, false}) {
      const DrawingStyle style{symbol, lines};
      std::string plane;
      {
        testing::ScratchDir dir;
        InputFile in(InputFile::FromMemory{}, points);
        PointFileReader reader(in);
        OutputFile out("PLANE.DXF");
        WriteDrawing(reader, projection, style, out, 3);
        out.Close();
        plane = testing::ReadFile("PLANE.DXF");
      }
      const Shown in_plane = ShownBy(plane);
      const Shown in_crs = ShownBy(Draw(points, "EPSG:2056", style).dxf);
      const std::string name = std::to_string(static_cast<int>(symbol)) + (lines ? " lines" : "");
      EXPECT_EQ(in_plane.entities, in_crs.entities) << name;
      EXPECT_EQ(in_plane.track_runs, in_crs.track_runs) << name;
      EXPECT_EQ(in_plane.route_lines, in_crs.route_lines) << name;
      // Records: T0 T1 W2 T3 R4 R5 T6 T7 R8 T9 (marks only; titles have none).
      const std::vector<std::vector<int>> runs =
          lines ? std::vector<std::vector<int>>{{0, 1, 3}, {5, 6, 7}, {8, 9}}
                : std::vector<std::vector<int>>{};
      EXPECT_EQ(in_crs.track_runs, runs) << name;
      // The last route waypoint is joined to the track point before it
      // when track points remember themselves.
      const std::vector<std::pair<int, int>> route_lines = {{4, 5}, {lines ? 7 : 5, 8}};
      EXPECT_EQ(in_crs.route_lines, route_lines) << name;
    }
  }
}

}  // namespace
}  // namespace wegplot
