/*
 * Checks how a GPX document turns into point records for drawing, and how track names turn into
 * layer names. ReadDocument writes kDocument to in.gpx, runs ReadGpxForDrawing into a point file
 * and reads that file back, turning each record into one line of text. The tests compare those
 * lines with AllRecords() and check the counts, extents and elevation notes kept beside them.
 * ReadDocument uses relative file names, so a ScratchDir has to exist before it is called.
 */
#include "gpx/gpx_records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/output_file.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot::gpx {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

TEST(TrackLayers, ValidUniqueR12Names) {
  const std::string forty = "A very long track name with odd chars!?";  // 39 + 1
  // The cases form one sequence, so their order matters. A blank name falls back on the ordinal:
  // the second case takes TRACK-2, and the later name "2" has to become TRACK-2-2. Both long names
  // come out at 31 characters; the second loses its "WI" to make room for "-2".
  const struct {
    std::string ascii;
    std::int64_t ordinal;
    std::string layer;
  } cases[] = {
      {"Day 1", 1, "TRACK-DAY_1"},
      {"", 2, "TRACK-2"},
      {"Day 1", 3, "TRACK-DAY_1-2"},
      {" day 1 ", 4, "TRACK-DAY_1-3"},
      {"2", 5, "TRACK-2-2"},
      {"a.b/c$d-e_f", 6, "TRACK-A_B_C$D-E_F"},
      {forty + "x", 7, "TRACK-A_VERY_LONG_TRACK_NAME_WI"},
      {forty + "y", 8, "TRACK-A_VERY_LONG_TRACK_NAME_-2"},
      {"   ", 9, "TRACK-9"},
  };
  // One object serves all the cases because it has to remember the layers already given out.
  TrackLayers layers;
  for (const auto& c : cases) {
    const std::string layer = layers.Next(c.ascii, c.ordinal);
    EXPECT_EQ(layer, c.layer) << c.ascii;
    EXPECT_LE(layer.size(), kMaxLayerName);
  }
}

// Two tracks of two segments each, elevations on some points, a route, a
// waypoint with a long odd name and a point that is skipped.
const std::string kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="47.00000000001" lon="8.5"><ele>432.5</ele><name>  Hütte "am See", Nord
Ost  </name></wpt>
<trk><name>Stra&#223;e 1</name>
<trkseg><trkpt lat="47.1" lon="8.1"/><trkpt lat="47.2" lon="8.2"><ele>500</ele></trkpt></trkseg>
<trkseg><trkpt lat="47.3" lon="8.3"><ele>510.25</ele></trkpt><trkpt lat="x" lon="8"/></trkseg>
</trk>
<rte><name></name><number>7</number><rtept lat="-1" lon="+2."/></rte>
<trk><trkseg><trkpt lat="46.9" lon="7.9"/></trkseg><trkseg/></trk>
</gpx>
)";

// A GPX decimal as the nearest double shows at 17 digits.
std::string G(const char* text) {
  char out[64];
  std::snprintf(out, sizeof out, "%.17g", std::strtod(text, nullptr));
  return out;
}

struct Read {
  std::vector<std::string> records;  // "kind lat lon ele|- text"
  Pass1State state;
  GpxDrawingFacts facts;
};

Read ReadDocument(long long track) {
  WriteFile("in.gpx", kDocument);
  const int fd = ::open("in.gpx", O_RDONLY);
  EXPECT_GE(fd, 0);
  Read read;
  OutputFile points("points", nullptr, OutputKind::kOwnFile);
  Diagnostics diag;
  diag.fd = -1;
  ReadGpxForDrawing(fd, "in.gpx", "", track, points, read.state, read.facts, diag);
  ::close(fd);
  BufferedInput in(BufferedInput::kReadBack, points.Release());
  PointFileReader reader(in);
  // The letters stand in the numeric order of RecordKind, so reordering that enum would mislabel
  // the lines.
  const char* kinds = "TWHRS?";
  while (!reader.AtEnd()) {
    const PointRecord& r = reader.Read();
    EXPECT_TRUE(r.gpx);
    std::string line(1, kinds[static_cast<int>(r.kind)]);
    if (r.kind != RecordKind::kRunStart && r.kind != RecordKind::kRouteHeader) {
      char text[96];
      std::snprintf(text, sizeof text, " %.17g %.17g ", r.latitude, r.longitude);
      line += text;
      // std::to_string prints six decimals, so 432.5 reads "432.500000", while the coordinates
      // above have the 17 digits that tell any two doubles apart.
      line += r.has_elevation ? std::to_string(r.elevation) : "-";
    }
    if (r.kind == RecordKind::kRouteHeader) line += " " + std::to_string(r.route_number);
    if (!r.text.empty()) line += " " + std::string(r.text);
    read.records.push_back(line);
  }
  return read;
}

// The records of the whole document; --track 2 leaves out those of the
// first track (AllRecords()[1..5]).
std::vector<std::string> AllRecords() {
  // In the waypoint's name the outer blanks are gone and the line break is one blank; \xFC is its
  // ü as a single byte. The bare "S" starts the route's run, which has no layer, and the last "S
  // TRACK-2" comes from the empty <trkseg/>.
  return {
      "W " + G("47.00000000001") + " 8.5 432.500000 H\xFCtte \"am See\", Nord Ost",
      "S TRACK-STRASSE_1",
      "T 47.100000000000001 8.0999999999999996 -",
      "T 47.200000000000003 8.1999999999999993 500.000000",
      "S TRACK-STRASSE_1",
      "T 47.299999999999997 8.3000000000000007 510.250000",
      "S",
      "H 7.000000 <No Title>",
      "R -1 2 -",
      "S TRACK-2",
      "T 46.899999999999999 7.9000000000000004 -",
      "S TRACK-2",
  };
}

TEST(ReadGpxForDrawing, RecordsInFileOrderWithTheirRunsAndLayers) {
  ScratchDir dir;
  const Read read = ReadDocument(0);
  EXPECT_EQ(read.records, AllRecords());
  EXPECT_EQ(read.facts.track_layers, (std::vector<std::string>{"TRACK-STRASSE_1", "TRACK-2"}));
  EXPECT_EQ(read.facts.route_numbers, std::vector<std::int16_t>{7});
  // The first segment begins without an elevation and has one later; the
  // route is a run of its own.
  const std::vector<LeadingElevation>& notes = read.facts.elevations.Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].run, 1u);
  EXPECT_EQ(notes[0].elevation, 500);
  // These are the track points at 47.1 and 46.9 and the route's point; the skipped point is not
  // among them.
  EXPECT_EQ(read.facts.without_elevation, 3);
  EXPECT_EQ(read.facts.counts.points_skipped, 1);
  EXPECT_EQ(read.facts.counts.tracks_seen, 2);
  EXPECT_EQ(read.state.counters.waypoints, 1);
  // This counts track points, not tracks: three in the first track and one in the second.
  EXPECT_EQ(read.state.counters.tracks, 4);
  EXPECT_EQ(read.state.counters.routes, 1);
  // Every kind of point widens the extents: -1 and 2 come from the route, 47.3 from a track and
  // 8.5 from the waypoint.
  EXPECT_EQ(read.state.extents.min_latitude, -1);
  EXPECT_EQ(read.state.extents.max_latitude, 47.3);
  EXPECT_EQ(read.state.extents.min_longitude, 2);
  EXPECT_EQ(read.state.extents.max_longitude, 8.5);
}

// --track keeps one track and everything else; one beyond the count fails
// as a usage error once the document is read.
TEST(ReadGpxForDrawing, OneTrackPicked) {
  ScratchDir dir;
  const Read read = ReadDocument(2);
  std::vector<std::string> want = AllRecords();
  want.erase(want.begin() + 1, want.begin() + 6);
  EXPECT_EQ(read.records, want);
  // The layer is still TRACK-2, not TRACK-1: an unnamed track is numbered by its place in the
  // document, not among the tracks kept.
  EXPECT_EQ(read.facts.track_layers, std::vector<std::string>{"TRACK-2"});
  EXPECT_EQ(read.state.counters.tracks, 1);
  EXPECT_EQ(testing::CodeOf([] { ReadDocument(3); }), kGpxUsageInInputs);
}

}  // namespace
}  // namespace wegplot::gpx
