#include "drawing/plane_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "input/point_file.h"
#include "platform/buffered_input.h"
#include "platform/failure.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"
#include "textio/number_text.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::ReadFile;
using testing::WriteFile;

// lat 36.0..36.2, lon -115.3..-115.0 in KM at 1:1.
Extents WorkedExtents() { return Extents{36.0, 36.2, -115.3, -115.0}; }
Projection WorkedProjection() { return SetUpProjection(WorkedExtents(), 1.0, 1); }

constexpr TrackSymbol kPoint = TrackSymbol::kPoint;
constexpr TrackSymbol kCircle = TrackSymbol::kCircle;
constexpr TrackSymbol kCross = TrackSymbol::kCross;

// Lines joined, each ended by CR LF.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

// The 28 header lines for the given limit texts (F form, trailing blank).
std::string Header(std::string_view lower_x, std::string_view lower_y, std::string_view upper_x,
                   std::string_view upper_y) {
  return Lines({"0", "SECTION", "999", "WEGPLOT V1.1 1/96", "2", "HEADER", "9", "$TEXTSTYLE",
                "7", "STANDARD", "9", "$EXTMIN", "10", lower_x, "20", lower_y, "9", "$EXTMAX",
                "10", upper_x, "20", upper_y, "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});
}
const std::string kWorkedHeader = Header("-1.664194 ", "-1.109463 ", " 34.94807 ", " 23.29871 ");
const std::string kEnd = Lines({"0", "ENDSEC", "0", "EOF"});

// Every test runs in a fresh temporary directory.
class DrawingTest : public ::testing::Test {
 protected:
  // WriteDrawing over a point file of the given bytes; the drawing's bytes.
  std::string Draw(std::string_view point_file_bytes, TrackSymbol symbol, bool connect_lines,
                   const Projection& projection = WorkedProjection()) {
    WriteFile("points.txt", point_file_bytes);
    InputFile points("points.txt");
    OutputFile drawing("out.dxf");
    PointFileReader reader(points);
    WriteDrawing(reader, projection, DrawingStyle{symbol, connect_lines}, drawing);
    points.Close();
    drawing.Close();
    return ReadFile("out.dxf");
  }

  // The same with `threads`, a failure caught: the drawing's bytes as far as
  // they got, and the failure's code or 0.
  std::pair<std::string, int> DrawWith(int threads, std::string_view point_file_bytes,
                                       DrawingStyle style, const Projection& projection) {
    WriteFile("points.txt", point_file_bytes);
    int code = 0;
    {
      InputFile points("points.txt");
      OutputFile drawing("out.dxf");
      PointFileReader reader(points);
      code = CodeOf([&] { WriteDrawing(reader, projection, style, drawing, threads); });
      drawing.Close();
    }
    return {ReadFile("out.dxf"), code};
  }

  testing::ScratchDir directory_;
};

// --- Exact bytes, written by hand from the entity layouts -----------------

// T, W, Title 3, R, R, T with POINT marks and lines on. The last track point
// is joined to the last route waypoint through the shared previous point;
// the first route waypoint of the file draws no line.
TEST_F(DrawingTest, MixedFileExactBytes) {
  const std::string points =
      "T, 36.1 ,-115.15 \r\n"
      "W, 36 ,-115.3 ,RIVER\r\n"
      "Title,LAKE LOOP, 3 \r\n"
      "R, 36.2 ,-115 ,A\r\n"
      "R, 36 ,-115 ,B\r\n"
      "T, 36.1 ,-115.15 \r\n";
  const std::string expected =
      kWorkedHeader +
      Lines({"0", "POINT", "8", "TRACK", "10", " 13.49175 ", "20", " 11.09463 "}) +
      Lines({"0", "POINT", "8", "WAYPOINT", "10", " 0 ", "20", " 0 "}) +
      Lines({"0", "TEXT", "8", "WAYPOINT", "10", " 0 ", "20", " 0 ", "40", " .4047526", "1",
             "RIVER", "7", "STANDARD"}) +
      Lines({"0", "CIRCLE", "8", "WAYPOINT", "10", " 0 ", "20", " 0 ", "40", " .1349175"}) +
      Lines({"0", "TEXT", "8", "ROUTE-3", "10", " 13.31355", "20", " 0", "40", " .6071289", "1",
             "ROUTE: LAKE LOOP", "7", "STANDARD"}) +
      Lines({"0", "CIRCLE", "8", "ROUTE-3", "10", " 26.94912 ", "20", " 22.18925 ", "40",
             " 1.349175E-02"}) +
      Lines({"0", "TEXT", "8", "ROUTE-3", "10", " 26.94912 ", "20", " 22.18925 ", "40",
             " .4047526", "1", "A", "7", "STANDARD"}) +
      Lines({"0", "CIRCLE", "8", "ROUTE-3", "10", " 27.01781 ", "20", " 0 ", "40",
             " 1.349175E-02"}) +
      Lines({"0", "TEXT", "8", "ROUTE-3", "10", " 27.01781 ", "20", " 0 ", "40", " .4047526",
             "1", "B", "7", "STANDARD"}) +
      Lines({"0", "LINE", "8", "ROUTE-3", "10", " 27.01781 ", "20", " 0 ", "11", " 26.94912 ",
             "21", " 22.18925 "}) +
      Lines({"0", "POINT", "8", "TRACK", "10", " 13.49175 ", "20", " 11.09463 "}) +
      Lines({"0", "LINE", "8", "TRACK", "10", " 13.49175 ", "20", " 11.09463 ", "11",
             " 27.01781 ", "21", " 0 "}) +
      kEnd;
  EXPECT_EQ(Draw(points, kPoint, true), expected);
}

// Track marks by plot mode for T at (36.1, -115.15), then T at the origin.
TEST_F(DrawingTest, TrackMarksExactBytes) {
  const std::string points =
      "T, 36.1 ,-115.15 \r\n"
      "T, 36 ,-115.3 \r\n";
  const std::string connect_second =
      Lines({"0", "LINE", "8", "TRACK", "10", " 0 ", "20", " 0 ", "11", " 13.49175 ", "21",
             " 11.09463 "});
  struct Case {
    TrackSymbol symbol;
    bool connect_lines;
    std::string entities;
  };
  const Case cases[] = {
      {kCross, true,
       Lines({"0", "LINE", "8", "TRACK", "10", " 13.46477 ", "20", " 11.09463 ", "11",
              " 13.51874 ", "21", " 11.09463 "}) +
           Lines({"0", "LINE", "8", "TRACK", "10", " 13.49175 ", "20", " 11.06764 ", "11",
                  " 13.49175 ", "21", " 11.12161 "}) +
           Lines({"0", "LINE", "8", "TRACK", "10", "-2.698351E-02 ", "20", " 0 ", "11",
                  " 2.698351E-02 ", "21", " 0 "}) +
           Lines({"0", "LINE", "8", "TRACK", "10", " 0 ", "20", "-2.698351E-02 ", "11", " 0 ",
                  "21", " 2.698351E-02 "}) +
           connect_second},
      {kCircle, false,
       Lines({"0", "CIRCLE", "8", "TRACK", "10", " 13.49175 ", "20", " 11.09463 ", "40",
              " 1.349175E-02"}) +
           Lines({"0", "CIRCLE", "8", "TRACK", "10", " 0 ", "20", " 0 ", "40",
                  " 1.349175E-02"})},
      {kPoint, true,
       Lines({"0", "POINT", "8", "TRACK", "10", " 13.49175 ", "20", " 11.09463 "}) +
           Lines({"0", "POINT", "8", "TRACK", "10", " 0 ", "20", " 0 "}) + connect_second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.symbol));
    EXPECT_EQ(Draw(points, c.symbol, c.connect_lines), kWorkedHeader + c.entities + kEnd);
  }
}

// Extents of zero size: limits, sizes and coordinates all 0; both sections
// are written even when there are only waypoints.
TEST_F(DrawingTest, ZeroExtentsWaypointOnlyExactBytes) {
  Extents e{47.5, 47.5, 8.25, 8.25};
  const Projection projection = SetUpProjection(e, 0.62137, 1);
  const std::string expected =
      Header(" 0 ", " 0 ", " 0 ", " 0 ") +
      Lines({"0", "POINT", "8", "WAYPOINT", "10", " 0 ", "20", " 0 "}) +
      Lines({"0", "TEXT", "8", "WAYPOINT", "10", " 0 ", "20", " 0 ", "40", " 0", "1", "", "7",
             "STANDARD"}) +
      Lines({"0", "CIRCLE", "8", "WAYPOINT", "10", " 0 ", "20", " 0 ", "40", " 0"}) + kEnd;
  EXPECT_EQ(Draw("W, 47.5 , 8.25 ,\r\n", kPoint, true, projection), expected);
}

// --- Entity sequences -------------------------------------------------------

// Positions of the records of the sequence cases, by label.
struct Position {
  const char* label;
  double latitude, longitude;
};
const Position kPositions[] = {
    {"a", 36.05, -115.25}, {"b", 36.10, -115.20}, {"c", 36.15, -115.10},
    {"d", 36.20, -115.05}, {"e", 36.00, -115.00}, {"f", 36.12, -115.30},
};

// A record of the given tag at a labelled position: T("a") ->
// "T, 36.05 ,-115.25 \r\n"; W and R records take the label as their name.
std::string Record(std::string_view tag, std::string_view label) {
  for (const Position& p : kPositions) {
    if (label != p.label) continue;
    std::string record(tag);
    record += "," + NumberText(p.latitude) + " ," + NumberText(p.longitude) + " ";
    if (tag != "T") record += "," + std::string(label);
    return record + "\r\n";
  }
  ADD_FAILURE() << "no position " << label;
  return "";
}
std::string T(std::string_view label) { return Record("T", label); }
std::string W(std::string_view label) { return Record("W", label); }
std::string R(std::string_view label) { return Record("R", label); }
std::string Title(int number) {
  return "Title,LOOP " + std::to_string(number) + "," + NumberText(static_cast<float>(number)) +
         " \r\n";
}

// The entities of a drawing, one line each: name, layer, then "@x" for the
// labelled position its groups 10/20 name and ">y" for groups 11/21.
//   "0 LINE 8 TRACK 10 <b> 20 <b> 11 <a> 21 <a>" -> "LINE TRACK @b >a"
std::vector<std::string> EntitySummary(const std::string& dxf) {
  std::map<std::string, std::string> labels;  // "x y" texts -> label
  const Projection projection = WorkedProjection();
  for (const Position& p : kPositions) {
    const PlanePoint point = ProjectPoint(projection, p.latitude, p.longitude);
    labels[NumberText(point.x) + " |" + NumberText(point.y) + " "] = p.label;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = dxf.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(dxf.substr(start, end - start));
  }
  std::vector<std::string> summary;
  std::size_t i = 28;  // after the header
  while (i + 1 < lines.size() && !(lines[i] == "0" && lines[i + 1] == "ENDSEC")) {
    std::map<std::string, std::string> groups;
    const std::string name = lines[i + 1];
    for (i += 2; i + 1 < lines.size() && lines[i] != "0"; i += 2) groups[lines[i]] = lines[i + 1];
    std::string text = name + " " + groups["8"];
    auto label = [&](const char* x, const char* y) {
      auto found = labels.find(groups[x] + "|" + groups[y]);
      return found == labels.end() ? std::string() : found->second;
    };
    if (const std::string at = label("10", "20"); !at.empty()) text += " @" + at;
    if (const std::string to = label("11", "21"); !to.empty()) text += " >" + to;
    summary.push_back(text);
  }
  return summary;
}

TEST_F(DrawingTest, EntitySequences) {
  struct Case {
    const char* what;
    std::string points;
    TrackSymbol symbol;
    bool connect_lines;
    std::vector<std::string> entities;
  };
  const Case cases[] = {
      {"track, lines on", T("a") + T("b") + T("c"), kPoint, true,
       {"POINT TRACK @a", "POINT TRACK @b", "LINE TRACK @b >a", "POINT TRACK @c",
        "LINE TRACK @c >b"}},
      {"track, lines off", T("a") + T("b") + T("c"), kPoint, false,
       {"POINT TRACK @a", "POINT TRACK @b", "POINT TRACK @c"}},
      {"crosses, the connecting line after the cross", T("a") + T("b"), kCross, true,
       {"LINE TRACK", "LINE TRACK", "LINE TRACK", "LINE TRACK", "LINE TRACK @b >a"}},
      {"waypoints only", W("a") + W("b"), kPoint, true,
       {"POINT WAYPOINT @a", "TEXT WAYPOINT @a", "CIRCLE WAYPOINT @a", "POINT WAYPOINT @b",
        "TEXT WAYPOINT @b", "CIRCLE WAYPOINT @b"}},
      {"two routes, lines off: route 2 starts from route 1's last waypoint",
       Title(1) + R("a") + R("b") + Title(2) + R("c") + R("d"), kPoint, false,
       {"TEXT ROUTE-1", "CIRCLE ROUTE-1 @a", "TEXT ROUTE-1 @a", "CIRCLE ROUTE-1 @b",
        "TEXT ROUTE-1 @b", "LINE ROUTE-1 @b >a", "TEXT ROUTE-2", "CIRCLE ROUTE-2 @c",
        "TEXT ROUTE-2 @c", "LINE ROUTE-2 @c >b", "CIRCLE ROUTE-2 @d", "TEXT ROUTE-2 @d",
        "LINE ROUTE-2 @d >c"}},
      {"tracks then a route then a track: one shared previous point",
       T("a") + T("b") + Title(1) + R("c") + R("d") + T("e"), kPoint, true,
       {"POINT TRACK @a", "POINT TRACK @b", "LINE TRACK @b >a", "TEXT ROUTE-1",
        "CIRCLE ROUTE-1 @c", "TEXT ROUTE-1 @c", "CIRCLE ROUTE-1 @d", "TEXT ROUTE-1 @d",
        "LINE ROUTE-1 @d >c", "POINT TRACK @e", "LINE TRACK @e >d"}},
      {"a route then tracks: the first track point draws no line",
       Title(4) + R("a") + R("b") + T("c") + T("d") + R("e"), kPoint, true,
       {"TEXT ROUTE-4", "CIRCLE ROUTE-4 @a", "TEXT ROUTE-4 @a", "CIRCLE ROUTE-4 @b",
        "TEXT ROUTE-4 @b", "LINE ROUTE-4 @b >a", "POINT TRACK @c", "POINT TRACK @d",
        "LINE TRACK @d >c", "CIRCLE ROUTE-4 @e", "TEXT ROUTE-4 @e", "LINE ROUTE-4 @e >d"}},
      {"the same with lines off: tracks leave the previous point alone",
       Title(4) + R("a") + T("c") + R("e"), kPoint, false,
       {"TEXT ROUTE-4", "CIRCLE ROUTE-4 @a", "TEXT ROUTE-4 @a", "POINT TRACK @c",
        "CIRCLE ROUTE-4 @e", "TEXT ROUTE-4 @e", "LINE ROUTE-4 @e >a"}},
      {"a route waypoint before any title: empty layer", R("a") + R("b"), kPoint, true,
       {"CIRCLE  @a", "TEXT  @a", "CIRCLE  @b", "TEXT  @b", "LINE  @b >a"}},
      {"route numbers: sign blank dropped, minus kept",
       Title(12) + Title(-2) + "Title,X, 32767 \r\n", kPoint, true,
       {"TEXT ROUTE-12", "TEXT ROUTE--2", "TEXT ROUTE-32767"}},
      {"unknown tags are skipped, field by field",
       "X, 1 ,2 \r\nQ\r\n" + T("a") + "t, 36 ,-115 \r\nTITLE,Y, 5 \r\n" + T("b"), kPoint, true,
       {"POINT TRACK @a", "POINT TRACK @b", "LINE TRACK @b >a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EntitySummary(Draw(c.points, c.symbol, c.connect_lines)),
              c.entities);
  }
}

// Names and titles with line breaks (quoted in the point file) stay on
// their value line, each CR and LF a blank: a title that spells out groups
// adds no entity, and every label keeps its place.
TEST_F(DrawingTest, LineBreaksInNamesAndTitlesBecomeBlanks) {
  const std::string hostile =
      "X\r\n0\r\nCIRCLE\r\n8\r\nEVIL\r\n10\r\n 1 \r\n20\r\n 1 \r\n40\r\n 1";
  const std::string points = "Title,\"" + hostile + "\", 3 \r\n" +
                             "R, 36.05 ,-115.25 ,\"A\rB\nC\"\r\n" +
                             "W, 36.1 ,-115.2 ,\"\n\r\n\"\r\n";
  const std::string dxf = Draw(points, kPoint, true);
  EXPECT_EQ(EntitySummary(dxf), (std::vector<std::string>{"TEXT ROUTE-3", "CIRCLE ROUTE-3 @a",
                                                          "TEXT ROUTE-3 @a", "POINT WAYPOINT @b",
                                                          "TEXT WAYPOINT @b",
                                                          "CIRCLE WAYPOINT @b"}));
  EXPECT_NE(
      dxf.find("\r\n1\r\nROUTE: X  0  CIRCLE  8  EVIL  10   1   20   1   40   1\r\n7\r\n"),
      std::string::npos);
  EXPECT_NE(dxf.find("\r\n1\r\nA B C\r\n7\r\n"), std::string::npos);
  EXPECT_NE(dxf.find("\r\n1\r\n   \r\n7\r\n"), std::string::npos);
  EXPECT_EQ(dxf.find("EVIL\r\n"), std::string::npos);
}

// The counts never wrap: the 65,537th track point is still joined to the
// one before it, like every point after the first.
TEST_F(DrawingTest, TrackCountDoesNotWrapAt16Bits) {
  constexpr int kTrackPoints = 65537;
  std::string points;
  for (int i = 0; i < kTrackPoints; ++i) points += "T, 36 ,-115.3 \r\n";
  const std::string dxf = Draw(points, kPoint, true);
  const std::string point_entity = Lines({"0", "POINT", "8", "TRACK", "10", " 0 ", "20", " 0 "});
  const std::string line_entity = Lines(
      {"0", "LINE", "8", "TRACK", "10", " 0 ", "20", " 0 ", "11", " 0 ", "21", " 0 "});
  std::string entities = point_entity;
  for (int i = 1; i < kTrackPoints; ++i) entities += point_entity + line_entity;
  EXPECT_TRUE(dxf == kWorkedHeader + entities + kEnd) << "size " << dxf.size();
}

// The previous point outlives the job it came in: with lines off, a route
// waypoint after many jobs of track points, which remember nothing, is
// joined to the route waypoint before them, whatever the thread count.
TEST_F(DrawingTest, ThePreviousPointOutlivesItsJob) {
  std::string points = "Title,A, 1 \r\nR, 36.05 ,-115.25 ,FIRST\r\n";
  for (int i = 0; i < 40000; ++i) points += "T, 36.1 ,-115.1 \r\n";
  points += "R, 36.15 ,-115.05 ,LAST\r\n";
  for (const int threads : {1, 4}) {
    const std::string dxf = DrawWith(threads, points, DrawingStyle{kPoint, false}, WorkedProjection()).first;
    const std::string circle_head = "0\r\nCIRCLE\r\n8\r\nROUTE-1\r\n10\r\n";
    const std::string first_circle = dxf.substr(dxf.find(circle_head) + circle_head.size());
    // The first waypoint's X value, "20", its Y value.
    const std::string first = first_circle.substr(0, first_circle.find("\r\n40\r\n"));
    const std::size_t line = dxf.rfind("0\r\nLINE\r\n8\r\nROUTE-1\r\n");
    ASSERT_NE(line, std::string::npos) << threads;
    const std::string back = dxf.substr(dxf.find("\r\n11\r\n", line) + 2);
    // "11", the first waypoint's X, "21", its Y: as its circle has them after 10 and 20.
    std::string want = "11\r\n" + first.substr(0, first.find("\r\n20\r\n")) + "\r\n21\r\n" +
                       first.substr(first.find("\r\n20\r\n") + 6);
    EXPECT_EQ(back.substr(0, want.size()), want) << threads;
  }
}

// A position whose plane value does not fit a single fails with Overflow;
// nothing of it reaches the drawing.
TEST_F(DrawingTest, PlaneValueBeyondSingleFailsWithOverflow) {
  WriteFile("points.txt", "T, 36 ,-115 \r\nT, 1D+300 ,-115 \r\n");
  InputFile points("points.txt");
  OutputFile drawing("out.dxf");
  PointFileReader reader(points);
  EXPECT_EQ(CodeOf([&] { WriteDrawing(reader, WorkedProjection(), DrawingStyle{}, drawing); }),
            kOverflow);
  drawing.Close();
  const std::string dxf = ReadFile("out.dxf");
  EXPECT_EQ(dxf.find("inf"), std::string::npos);
  EXPECT_EQ(dxf.find("nan"), std::string::npos);
  EXPECT_EQ(dxf.find("LINE"), std::string::npos);

  // A route title 1.5 label heights high, beyond a single: the title's
  // groups before its height are in the drawing, the height is not.
  Projection tall = WorkedProjection();
  tall.label_height = 3e38f;
  const auto [title, code] = DrawWith(1, "Title,LAKE, 1 \r\n", DrawingStyle{}, tall);
  EXPECT_EQ(code, kOverflow);
  const std::string title_groups = "0\r\nTEXT\r\n8\r\nROUTE-1\r\n10\r\n";
  ASSERT_NE(title.find(title_groups), std::string::npos);
  EXPECT_EQ(title.substr(title.size() - 4), "40\r\n");
}

// Point files of many jobs' worth of records of every kind (track points
// in the program's shape and not, unknown tags), whole or with a failure:
// a value beyond a single, a cross whose second stroke overflows after its
// first was written, and a projection failure before the file's end inside
// a record (the first failure in file order counts). With 2 and 8 threads
// every style gives the bytes and the failure of one thread.
TEST_F(DrawingTest, TheThreadCountChangesNothing) {
  std::string body;
  for (int i = 0; i < 3000; ++i) {
    const double latitude = 36.0 + (i % 997) * 0.0002;
    const double longitude = -115.3 + (i % 1009) * 0.0003;
    char text[96];
    switch (i % 251) {
      case 7: std::snprintf(text, sizeof text, "W, %.4f ,%.4f ,WP%d\r\n", latitude, longitude, i); break;
      case 8: std::snprintf(text, sizeof text, "Title,ROUTE %d, %d \r\n", i, i % 50); break;
      case 9:
      case 10: std::snprintf(text, sizeof text, "R, %.4f ,%.4f ,R%d\r\n", latitude, longitude, i); break;
      case 11: std::snprintf(text, sizeof text, "X,junk\r\n"); break;
      case 12: std::snprintf(text, sizeof text, "T,%.4f,%.4f\r\n", latitude, longitude); break;
      default: std::snprintf(text, sizeof text, "T, %.4f ,%.4f \r\n", latitude, longitude); break;
    }
    body += text;
  }
  // Y of about 2e38 at latitude 1: a cross's upper end there overflows.
  Projection huge;
  huge.polar_radius = 2e38 * 180 / M_PI;
  huge.equatorial_radius = 1;
  huge.mark_size = 1e38f;
  std::string zeros;
  for (int i = 0; i < 2000; ++i) zeros += "T, 0 , 0 \r\n";
  const struct {
    std::string points;
    Projection projection;
    int code;
  } cases[] = {
      {body, WorkedProjection(), 0},
      {body.substr(0, 40000) + "T, 1D+300 ,-115 \r\n" + body, WorkedProjection(), kOverflow},
      {body.substr(0, 40000) + "W, 1D+300 ,-115 ,A\r\n" + body + "T, 36 \r\n", WorkedProjection(),
       kOverflow},
      {body + "T, 36 \r\n", WorkedProjection(), kInputPastEndOfFile},
      {zeros + "T, 1 , 0 \r\n" + body, huge, kOverflow},
  };
  for (const auto& [points, projection, code] : cases) {
    for (const TrackSymbol symbol : {kPoint, kCircle, kCross}) {
      for (const bool connect_lines : {true, false}) {
        const DrawingStyle style{symbol, connect_lines};
        const auto one = DrawWith(1, points, style, projection);
        EXPECT_EQ(one.second, code);
        // A cross at Y 2e38 ends the drawing with its first stroke.
        if (projection.polar_radius == huge.polar_radius && symbol == kCross) {
          EXPECT_EQ(one.first.substr(one.first.size() - 15), "\r\n21\r\n 2E+38 \r\n");
        }
        EXPECT_GT(one.first.size(), 40000u);
        for (const int threads : {2, 8}) {
          SCOPED_TRACE(::testing::Message() << threads << " threads, mark "
                                            << static_cast<int>(symbol) << ", lines "
                                            << connect_lines << ", code " << code);
          const auto many = DrawWith(threads, points, style, projection);
          EXPECT_EQ(many.second, one.second);
          EXPECT_TRUE(many.first == one.first) << many.first.size() << " " << one.first.size();
        }
      }
    }
  }
}

// Track points in the program's shape are taken whole from the read buffer
// and their texts kept until the buffer is refilled; written without the
// blanks before the separators, the same values are read by the field
// rules. Both files give the same drawing, with records that end right at
// the end of a read (every other one) and records that straddle it.
TEST_F(DrawingTest, TrackPointsTakenWholeDrawAsTheRulesReadThemAcrossReads) {
  constexpr std::size_t kRead = BufferedInput::kReadChunk;
  std::string whole;
  std::string by_rules;
  for (int i = 0; whole.size() < 5 * kRead; ++i) {
    char latitude[32];
    char longitude[32];
    std::snprintf(latitude, sizeof latitude, "%.5f", 36.0 + (i % 1999) * 0.0001);
    std::snprintf(longitude, sizeof longitude, "%.5f", -115.3 + (i % 2003) * 0.00015);
    std::string record = std::string("T, ") + latitude + " ," + longitude + " \r\n";
    const std::size_t boundary = (whole.size() / kRead + 1) * kRead;
    const std::size_t short_by = boundary - whole.size() - record.size();
    if (boundary / kRead % 2 == 1 && whole.size() + record.size() < boundary && short_by < 40) {
      record.insert(2, short_by, ' ');  // this record ends where the read does
    }
    whole += record;
    by_rules += std::string("T,") + latitude + "," + longitude + "\r\n";
  }
  for (const TrackSymbol symbol : {kPoint, kCross}) {
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, mark " << static_cast<int>(symbol));
      const DrawingStyle style{symbol, true};
      const auto expected = DrawWith(threads, by_rules, style, WorkedProjection());
      const auto drawn = DrawWith(threads, whole, style, WorkedProjection());
      EXPECT_EQ(drawn.second, 0);
      EXPECT_TRUE(drawn.first == expected.first) << drawn.first.size() << " " << expected.first.size();
    }
  }
}

}  // namespace
}  // namespace wegplot
