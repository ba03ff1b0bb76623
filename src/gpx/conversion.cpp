/*
 * Builds output lines from points, routes and tracks as they arrive one call at a time, and hands
 * each finished line to the section object. Waypoints, route points and track points share one
 * path: the position is checked, the texts are made ASCII, and the line is left in a member buffer
 * that the next call reuses. A route or track call also sets a flag that decides whether the
 * points after it are kept, so it must come before its points. Counts rise as lines are handed
 * over or points and routes are skipped, and the summary is written from them.
 */
#include "gpx/conversion.h"

#include "gpx/weg_lines.h"

namespace wegplot::gpx {

namespace {

constexpr int kMaxGpxRouteNumber = 99;

}  // namespace

// Zero doubles as "no usable number", so "0", "+5" and "5.0" all give 0, while "007" gives 7.
int GpxRouteNumber(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return 0;
  text = text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Tested after each digit, so `value` is at most 99 before the next multiplication and a digit
    // string of any length cannot overflow it: "100" runs 1, 10, 100 and stops.
    if (value > kMaxGpxRouteNumber) return 0;
  }
  return value;
}

namespace {

// Called only for a failed check; anything but kOutOfRange reads as not a decimal.
std::string_view ProblemText(CoordinateCheck check) {
  return check == CoordinateCheck::kOutOfRange ? "is out of range" : "is not a decimal number";
}

// Counted(1, "route") -> "1 route"; Counted(2, "route") -> "2 routes".
std::string Counted(std::int64_t count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

}  // namespace

std::string ConversionSummary(std::string_view shown_name, const ConversionCounts& counts) {
  std::string text = std::string(shown_name) + ": " + Counted(counts.waypoints, "waypoint") +
                     ", " + Counted(counts.track_points, "track point") + ", " +
                     Counted(counts.routes, "route") + " with " +
                     Counted(counts.route_points, "route point") + "; " +
                     Counted(counts.points_skipped, "point") + " skipped";
  if (counts.routes_skipped > 0) {
    text += ", " + Counted(counts.routes_skipped, "route") + " skipped";
  }
  return text;
}

WegDatConverter::WegDatConverter(const ConversionSettings& settings, SectionOrder& sections,
                                 AsciiTransliterator& ascii, Diagnostics& diag)
    : settings_(settings), sections_(sections), ascii_(ascii), diag_(diag) {}

void WegDatConverter::WriteSourceComments(const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    // Convert drops control characters, so a line break in a file name cannot split the comment.
    ascii_.Convert(input, name_);
    AppendCommentLine(line_, kSourceCommentPrefix, name_);
    sections_.AddComment(line_);
  }
}

namespace {

// `read(text, axis, out)` checks each axis in turn; the first that fails is
// warned of and counted.
template <typename Out, typename Read>
bool CheckGpxPosition(const GpxPoint& point, std::string_view element, Out& latitude,
                      Out& longitude, ConversionCounts& counts, Diagnostics& diag, Read read) {
  struct Axis {
    std::string_view attribute;
    bool present;
    const std::string& text;
    CoordinateAxis axis;
    Out& out;
  };
  // Latitude comes first and the first failure returns, so a point with both values bad gives one
  // warning, about lat, and one count.
  const Axis axes[] = {
      {"lat", point.has_latitude, point.latitude, CoordinateAxis::kLatitude, latitude},
      {"lon", point.has_longitude, point.longitude, CoordinateAxis::kLongitude, longitude},
  };
  for (const Axis& a : axes) {
    std::string_view problem = "is missing";
    if (a.present) {
      const CoordinateCheck check = read(a.text, a.axis, a.out);
      // `a.out` is already set here; when the longitude then fails, the caller's latitude holds a
      // value though the result is false.
      if (check == CoordinateCheck::kValid) continue;
      problem = ProblemText(check);
    }
    ++counts.points_skipped;
    std::string warning(point.file);
    warning.append(":").append(std::to_string(point.line)).append(": ").append(element);
    warning.append(" skipped: ").append(a.attribute).append(" ").append(problem);
    Warn(diag, warning);
    return false;
  }
  return true;
}

}  // namespace

bool ReadGpxPosition(const GpxPoint& point, std::string_view element, int decimals,
                     Coordinate& latitude, Coordinate& longitude, ConversionCounts& counts,
                     Diagnostics& diag) {
  return CheckGpxPosition(point, element, latitude, longitude, counts, diag,
                          [decimals](std::string_view text, CoordinateAxis axis, Coordinate& out) {
                            return ReadCoordinate(text, axis, decimals, out);
                          });
}

bool ReadGpxPosition(const GpxPoint& point, std::string_view element, double& latitude,
                     double& longitude, ConversionCounts& counts, Diagnostics& diag) {
  return CheckGpxPosition(point, element, latitude, longitude, counts, diag, ReadDegrees);
}

bool WegDatConverter::BuildPointLine(const GpxPoint& point, std::string_view element, char tag) {
  if (!ReadGpxPosition(point, element, settings_.decimals, latitude_, longitude_, counts_, diag_)) {
    return false;
  }
  // `name` may be a view into name_, and PointRest takes all five views at once, so each text has
  // its own buffer and name_ must stay unchanged until WaypointName has read it.
  const std::string_view name = ascii_.AsAscii(point.name, name_);
  PointRest({ascii_.AsAscii(point.time, time_), ascii_.AsAscii(point.elevation, elevation_), name,
             ascii_.AsAscii(point.description, description_),
             ascii_.AsAscii(point.comment, comment_)},
            rest_);
  if (tag == 'T') {
    AppendTrackLine(line_, latitude_, longitude_, settings_.decimals, rest_);
  } else {
    // Cut after the conversion, since ASCII can be longer: "Straße" becomes "Strasse", then
    // "Strass".
    WaypointName(name, short_name_);
    AppendWaypointLine(line_, short_name_, latitude_, longitude_, settings_.decimals, rest_);
  }
  return true;
}

void WegDatConverter::OnWaypoint(const GpxPoint& point) {
  if (!BuildPointLine(point, "wpt", 'W')) return;
  sections_.AddWaypoint(line_);
  ++counts_.waypoints;
}

void WegDatConverter::OnRoute(const GpxRoute& route) {
  // Counts every route, numbered or not: if the first carries 7 and the second has no number, the
  // second gets 2.
  ++route_places_;
  route_kept_ = route_places_ <= kMaxRouteNumber;
  if (!route_kept_) {
    // Only the first route over the limit is warned of; later ones are just counted.
    if (counts_.routes_skipped++ == 0) {
      Warn(diag_, std::string(route.file) + ":" + std::to_string(route.line) +
                      ": this and all later routes skipped: WEG.DAT holds at most " +
                      std::to_string(kMaxRouteNumber) + " routes");
    }
    return;
  }
  const int gpx_number = GpxRouteNumber(route.number);
  const int number = gpx_number != 0 ? gpx_number : static_cast<int>(route_places_);
  ascii_.Convert(route.name, name_);
  TrimBlanks(name_);
  AppendRouteHeaderLine(line_, number, name_);
  MakeRouteBlockSafe(line_);
  sections_.BeginRoute(line_);
  ++counts_.routes;
}

void WegDatConverter::OnRoutePoint(const GpxPoint& point) {
  // The flag is tested first, so points of a skipped route are neither checked, warned of nor
  // counted.
  if (!route_kept_ || !BuildPointLine(point, "rtept", 'W')) return;
  // Done on the finished line, so it covers the name, description and comment together.
  MakeRouteBlockSafe(line_);
  sections_.AddRoutePoint(line_);
  ++counts_.route_points;
}

void WegDatConverter::OnTrack(const GpxTrack& track) {
  ++counts_.tracks_seen;
  // tracks_seen has already risen for this track, kept or not, so with `track` at 2 only the
  // second track matches.
  track_kept_ = settings_.track == 0 || settings_.track == counts_.tracks_seen;
  if (!track_kept_) return;
  ascii_.Convert(track.name, name_);
  TrimBlanks(name_);
  // A name of nothing but blanks or control characters is empty by now and also gets the
  // placeholder.
  AppendCommentLine(line_, kTrackCommentPrefix, name_.empty() ? kUnnamedTrack : name_);
  sections_.BeginTrack(line_);
}

void WegDatConverter::OnTrackPoint(const GpxPoint& point) {
  if (!track_kept_ || !BuildPointLine(point, "trkpt", 'T')) return;
  sections_.AddTrackPoint(line_);
  ++counts_.track_points;
}

}  // namespace wegplot::gpx
