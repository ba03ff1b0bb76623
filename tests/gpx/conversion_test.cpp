/*
 * Drives the converter with the events a GPX reader would send, then compares the finished
 * WEG.DAT, the warnings and the counts. The fixture joins a scratch folder, a warnings file, the
 * section ordering and the converter. A test sends its events first and calls Lines() once, since
 * that finishes the sections and commits the file; counts and warnings can still be read
 * afterwards. Points and routes are built by small helpers with valid defaults that a test then
 * spoils as needed.
 */
#include "gpx/conversion.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gpx/weg_lines.h"
#include "support/scratch_dir.h"

namespace wegplot::gpx {
namespace {

using testing::ReadFile;
using testing::ScratchDir;

// A converter writing into a scratch folder; Lines() finishes and gives
// the output's lines, Warnings() what went to standard error.
class Conversion {
 public:
  explicit Conversion(ConversionSettings settings = {})
      : warnings_fd_(::open("warnings", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)),
        diag_{warnings_fd_, {}},
        sections_(".", "WEG.DAT", diag_),
        converter_(settings, sections_, ascii_, diag_) {}
  ~Conversion() { ::close(warnings_fd_); }

  WegDatConverter& operator*() { return converter_; }
  WegDatConverter* operator->() { return &converter_; }

  // Splits the committed file at CR LF, so a line ended by a bare LF would stay joined to the
  // next, and text after the last CR LF is not returned. For "A\r\nB\r\n" the search stops at 1
  // and 4, giving "A" and "B".
  std::vector<std::string> Lines() {
    sections_.Finish().CommitAs("WEG.DAT", false);
    std::vector<std::string> lines;
    const std::string text = ReadFile("WEG.DAT");
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      lines.push_back(text.substr(at, end - at));
    }
    return lines;
  }
  std::string Warnings() { return ReadFile("warnings"); }

 private:
  // Members are built in this order whatever the initializer list says. The folder must exist
  // before "warnings" is opened by its relative name, and each later member is handed earlier
  // ones, so moving one up would pass on an object not yet built.
  ScratchDir dir_;
  int warnings_fd_;
  Diagnostics diag_;
  AsciiTransliterator ascii_;
  SectionOrder sections_;
  WegDatConverter converter_;
};

// Both presence flags are set even for empty text; a test that wants a missing coordinate must
// clear the flag itself.
GpxPoint Point(std::string lat, std::string lon, std::string name = "", unsigned long line = 1) {
  GpxPoint p;
  p.file = "in.gpx";
  p.line = line;
  p.has_latitude = p.has_longitude = true;
  p.latitude = std::move(lat);
  p.longitude = std::move(lon);
  p.name = std::move(name);
  return p;
}

GpxRoute Route(std::string name, std::string number = "", unsigned long line = 1) {
  GpxRoute r;
  r.file = "in.gpx";
  r.line = line;
  r.name = std::move(name);
  r.number = std::move(number);
  return r;
}

GpxTrack Track(std::string name) {
  GpxTrack t;
  t.file = "in.gpx";
  t.name = std::move(name);
  return t;
}

using Lines = std::vector<std::string>;

TEST(WegDatConverter, NumbersRoutesByTheirGpxNumberOrTheirPlace) {
  Conversion conversion;
  // A number from 1 to 99, spaces around it allowed, is used as it is. Anything else falls back to
  // the route's place in the file, counting all routes before it: "x" is the sixth, so it gets 06
  // although the fifth was numbered 07.
  for (const char* number : {"5", "", "0", "100", " 7 ", "x", "99", "-3"}) {
    conversion->OnRoute(Route("N", number));
  }
  const Lines expected = {"Route Data", "R  05 N", "R  02 N", "R  03 N", "R  04 N", "R  07 N",
                          "R  06 N",    "R  99 N", "R  08 N", "E  END OF ROUTES"};
  EXPECT_EQ(conversion.Lines(), expected);
  EXPECT_EQ(conversion->counts().routes, 8);
}

TEST(WegDatConverter, SkipsTheRoutesAfterThe999thWithOneWarning) {
  Conversion conversion;
  for (int i = 0; i < kMaxRouteNumber + 2; ++i) {
    conversion->OnRoute(Route("", "", i + 1));
    conversion->OnRoutePoint(Point("1", "2", "P"));
  }
  const Lines lines = conversion.Lines();
  // Two lines for each kept route, plus "Route Data" and the end line: 2 + 2 x 999 = 2000.
  ASSERT_EQ(lines.size(), 2u + 2 * kMaxRouteNumber);
  EXPECT_EQ(lines[1], "R  01 ________________");
  EXPECT_EQ(lines[lines.size() - 3], "R  999 ________________");
  EXPECT_EQ(lines[lines.size() - 2], "W  P      N01 00.000 E002 00.000 P");
  const ConversionCounts& counts = conversion->counts();
  EXPECT_EQ(counts.routes, kMaxRouteNumber);
  EXPECT_EQ(counts.route_points, kMaxRouteNumber);
  EXPECT_EQ(counts.routes_skipped, 2);
  // Points of a skipped route are not counted as skipped; that count is for bad positions.
  EXPECT_EQ(counts.points_skipped, 0);
  EXPECT_EQ(conversion.Warnings(),
            "gpx2weg: in.gpx:1000: this and all later routes skipped: WEG.DAT holds at most 999 "
            "routes\n");
}

TEST(WegDatConverter, KeepsOnlyTheTrackAskedFor) {
  // Three decimals, second track. The other tracks still count as seen, but their points do not
  // count as track points.
  Conversion conversion(ConversionSettings{3, 2});
  for (const char* name : {"one", "two", "three"}) {
    conversion->OnTrack(Track(name));
    conversion->OnTrackPoint(Point("1", "2"));
  }
  EXPECT_EQ(conversion.Lines(), (Lines{"Track: two", "T  N01 00.000 E002 00.000 -"}));
  EXPECT_EQ(conversion->counts().tracks_seen, 3);
  EXPECT_EQ(conversion->counts().track_points, 1);
}

TEST(WegDatConverter, SkipsPointsWithABadPositionAndSaysWhere) {
  Conversion conversion;
  GpxPoint no_lat = Point("", "2", "A", 3);
  no_lat.has_latitude = false;
  GpxPoint no_lon = Point("1", "", "B", 4);
  no_lon.has_longitude = false;
  conversion->OnWaypoint(no_lat);
  conversion->OnWaypoint(no_lon);
  conversion->OnTrack(Track(""));
  conversion->OnTrackPoint(Point("1e1", "2", "", 7));
  conversion->OnTrackPoint(Point("1", "180.5", "", 8));
  conversion->OnRoute(Route("R"));
  conversion->OnRoutePoint(Point("-90.01", "0", "", 11));
  conversion->OnWaypoint(Point("1", "2", "OK", 12));
  EXPECT_EQ(conversion.Warnings(),
            "gpx2weg: in.gpx:3: wpt skipped: lat is missing\n"
            "gpx2weg: in.gpx:4: wpt skipped: lon is missing\n"
            "gpx2weg: in.gpx:7: trkpt skipped: lat is not a decimal number\n"
            "gpx2weg: in.gpx:8: trkpt skipped: lon is out of range\n"
            "gpx2weg: in.gpx:11: rtept skipped: lat is out of range\n");
  // The order is by section, not by arrival: the waypoint sent last comes first, and the route
  // precedes the track that was sent before it. Route and track headings stay even when all their
  // points were skipped.
  EXPECT_EQ(conversion.Lines(), (Lines{"W  OK     N01 00.000 E002 00.000 OK", "Route Data", "R  01 R",
                                       "E  END OF ROUTES", "Track: (no name)"}));
  const ConversionCounts& counts = conversion->counts();
  EXPECT_EQ(counts.points_skipped, 5);
  EXPECT_EQ(counts.waypoints, 1);
  EXPECT_EQ(counts.track_points + counts.route_points, 0);
}

TEST(WegDatConverter, TextsAreAsciiAndSafeWhereTheyStand) {
  Conversion conversion;
  conversion->WriteSourceComments({"dir/Fahrt\r\n1.gpx"});
  // The same characters fare differently by place: a waypoint outside the route block keeps its
  // commas and double quotes, while route names and route points have them replaced. The short
  // name is cut to six, but the full name is repeated before the description.
  GpxPoint waypoint = Point("1", "2", "Straße, Nord");
  waypoint.description = "x, \"E  nd\"";
  conversion->OnWaypoint(waypoint);
  conversion->OnRoute(Route(" Tour \"A\", B\t"));
  GpxPoint route_point = Point("1", "2", "Café,1");
  route_point.description = "x, E  nd";
  route_point.time = "2026-06-14T08:00:00Z";
  conversion->OnRoutePoint(route_point);
  conversion->OnTrack(Track("Tag\r\n 1 "));
  const Lines expected = {
      "Converted from GPX: dir/Fahrt1.gpx",
      "W  Strass N01 00.000 E002 00.000 Strasse, Nord x, \"E  nd\"",
      "Route Data",
      "R  01 Tour 'A'; B",
      "W  Cafe;1 N01 00.000 E002 00.000 2026-06-14 08:00:00 Cafe;1 x; E  nd",
      "E  END OF ROUTES",
      "Track: Tag 1",
  };
  EXPECT_EQ(conversion.Lines(), expected);
}

}  // namespace
}  // namespace wegplot::gpx
