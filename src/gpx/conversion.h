// Turns what the GPX reader finds into WEG.DAT lines: checks and formats
// the positions, makes every text printable ASCII, numbers the routes,
// keeps the one track asked for, warns about what it skips and counts what
// it writes.
//
//   <wpt lat="40.25" lon="-75.5"><name>Straße</name></wpt>
//       -> "W  Strass N40 15.000 W075 30.000 Strasse"
//   <rte><number>5</number><name>A, B</name><rtept .../></rte>
//       -> "R  05 A; B", then its points as "W  " lines (commas made ';')
//   <trk><name>Day 1</name><trkseg><trkpt lat="36.2" lon="-115.3"/>...
//       -> "Track: Day 1", "T  N36 12.000 W115 18.000 -"
//   <trkpt lat="abc" ...> -> skipped: "gpx2weg: FILE:LINE: trkpt skipped:
//       lat is not a decimal number"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gpx/ascii_text.h"
#include "gpx/coordinate_text.h"
#include "gpx/diagnostics.h"
#include "gpx/gpx_reader.h"
#include "gpx/section_order.h"

namespace wegplot::gpx {

// Prefixes of the comment lines; neither begins with N, S or a record tag.
inline constexpr std::string_view kSourceCommentPrefix = "Converted from GPX: ";
inline constexpr std::string_view kTrackCommentPrefix = "Track: ";
inline constexpr std::string_view kUnnamedTrack = "(no name)";

struct ConversionSettings {
  int decimals = kDefaultDecimals;
  long long track = 0;  // the one track (1-based) to keep; 0 keeps all
};

struct ConversionCounts {
  std::int64_t waypoints = 0;
  std::int64_t track_points = 0;
  std::int64_t routes = 0;
  std::int64_t route_points = 0;
  std::int64_t points_skipped = 0;  // bad or missing lat/lon
  std::int64_t routes_skipped = 0;  // after the kMaxRouteNumber-th
  std::int64_t tracks_seen = 0;     // of all inputs, kept or not
};

// The <number> of a route when it is a whole number 1..99 (blanks around
// allowed), else 0.  " 7 " -> 7   "100" -> 0   "x" -> 0
int GpxRouteNumber(std::string_view text);

// "WEG.DAT: 5 waypoints, 1000 track points, 2 routes with 12 route points;
// 3 points skipped", and ", 1 route skipped" when routes were.
std::string ConversionSummary(std::string_view shown_name, const ConversionCounts& counts);

// Checks a point's lat and lon as GPX decimals in range, into `latitude`
// and `longitude` (minutes at `decimals` places); false, with the warning
// "FILE:LINE: trkpt skipped: lat is missing" (or "is not a decimal number",
// "is out of range") and a count in counts.points_skipped, when either fails.
bool ReadGpxPosition(const GpxPoint& point, std::string_view element, int decimals,
                     Coordinate& latitude, Coordinate& longitude, ConversionCounts& counts,
                     Diagnostics& diag);
// The same check and warnings, the position in degrees as the nearest
// doubles (ReadDegrees).
bool ReadGpxPosition(const GpxPoint& point, std::string_view element, double& latitude,
                     double& longitude, ConversionCounts& counts, Diagnostics& diag);

class WegDatConverter : public GpxEvents {
 public:
  WegDatConverter(const ConversionSettings& settings, SectionOrder& sections,
                  AsciiTransliterator& ascii, Diagnostics& diag);

  // The first lines: one comment naming each input.
  void WriteSourceComments(const std::vector<std::string>& inputs);

  void OnWaypoint(const GpxPoint& point) override;
  void OnRoute(const GpxRoute& route) override;
  void OnRoutePoint(const GpxPoint& point) override;
  void OnTrack(const GpxTrack& track) override;
  void OnTrackPoint(const GpxPoint& point) override;

  const ConversionCounts& counts() const { return counts_; }

 private:
  // Checks the position and builds the point's line in line_; false (with a
  // warning and a count) when the point is skipped.
  bool BuildPointLine(const GpxPoint& point, std::string_view element, char tag);

  ConversionSettings settings_;
  SectionOrder& sections_;
  AsciiTransliterator& ascii_;
  Diagnostics& diag_;
  ConversionCounts counts_;
  std::int64_t route_places_ = 0;
  bool route_kept_ = false;
  bool track_kept_ = false;
  Coordinate latitude_, longitude_;
  // Reused for every point, so steady converting allocates nothing.
  std::string name_, description_, comment_, elevation_, time_, short_name_, rest_, line_;
};

}  // namespace wegplot::gpx
