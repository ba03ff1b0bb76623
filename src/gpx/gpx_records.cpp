/*
 * Turns the events of the GPX reader into lines of the point file, and gathers on the way the
 * extents, counts and layer names the drawing needs. ReadGpxForDrawing hands a GpxRecordWriter to
 * the reader, whose callbacks fill the one shared record and write it through Put. A run start
 * goes out before a route's header and before the points of each kept track segment. OnTrack must
 * come before its segments and points, because it decides whether they are kept and on which
 * layer.
 */
#include "gpx/gpx_records.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <optional>

#include "input/extents.h"
#include "input/point_file_writer.h"
#include "textio/dxf_text.h"

namespace wegplot::gpx {

namespace {

constexpr std::string_view kXmlBlanks = " \t\r\n";

std::string_view Trimmed(std::string_view text) {
  // " a b " gives begin 1 and a last non-blank at 3, so 3 characters. Once begin is found, the
  // search from the end cannot fail.
  const std::size_t begin = text.find_first_not_of(kXmlBlanks);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kXmlBlanks) - begin + 1);
}

// The <ele> of a point, if it holds a finite number (xsd:decimal, blanks
// around); anything else counts as none.
std::optional<double> ElevationOf(std::string_view text) {
  text = Trimmed(text);
  // from_chars takes no leading plus, which xsd:decimal allows: "+12.5" is read as 12.5.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::fixed);
  // The whole text must be used up: in fixed format "1e3" stops at the e and counts as none.
  // from_chars also reads "inf" and "nan", hence the finite test.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// A name as the drawing shows it, in the drawing's code page
// (textio/dxf_text.h): blanks at its ends dropped, each control character
// a blank (a DXF value line cannot hold a line end, and the point file
// ends at a Ctrl-Z).
//   " Lake\r\nTahoe " -> "Lake  Tahoe"   "Hütte" -> "H\xFCtte"
void NameText(std::string_view utf8, std::string& out) {
  out.clear();
  AppendDxfText(out, Trimmed(utf8));
}

// A character of a layer name: A-Z, 0-9, $, - and _, the others _.
char LayerCharacter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '-' || c == '_') {
    return c;
  }
  return '_';
}

}  // namespace

std::string TrackLayers::Next(std::string_view ascii, std::int64_t ordinal) {
  std::string name(kTrackLayerPrefix);
  const std::string_view own = Trimmed(ascii);
  if (own.empty()) {
    name += std::to_string(ordinal);
  } else {
    for (char c : own) name += LayerCharacter(c);
  }
  // Cut before the search for duplicates, so that names differing only beyond the limit are seen
  // as equal.
  if (name.size() > kMaxLayerName) name.resize(kMaxLayerName);
  std::string unique = name;
  for (std::int64_t suffix = 2; used_.count(unique) != 0; ++suffix) {
    const std::string tail = "-" + std::to_string(suffix);
    // Built from name, not from the last try, so suffixes don't pile up, and shortened to leave
    // room for the tail. Tracks "Day 1" and "day_1" end in DAY_1 and DAY_1-2.
    unique = name.substr(0, kMaxLayerName - tail.size()) + tail;
  }
  assert(unique.size() <= kMaxLayerName);
  used_.insert(unique);
  return unique;
}

GpxRecordWriter::GpxRecordWriter(long long track, BufferedOutput& points, Pass1State& state,
                                 GpxDrawingFacts& facts, Diagnostics& diag)
    : track_(track), points_(points), state_(state), facts_(facts), diag_(diag) {
  record_.gpx = true;
}

// Fills the shared record but leaves writing it to the caller. On false the point must be dropped:
// neither elevation nor extents have taken it in.
bool GpxRecordWriter::StartPoint(const GpxPoint& point, std::string_view element,
                                 RecordKind kind) {
  if (!ReadGpxPosition(point, element, record_.latitude, record_.longitude, facts_.counts,
                       diag_)) {
    return false;
  }
  record_.kind = kind;
  const std::optional<double> elevation = ElevationOf(point.elevation);
  record_.has_elevation = elevation.has_value();
  record_.elevation = elevation.value_or(0);
  if (!elevation) ++facts_.without_elevation;
  // Waypoints belong to no run, so they stay out of the elevations, though one without <ele> is
  // still counted above.
  if (kind != RecordKind::kWaypoint) facts_.elevations.Point(elevation);
  if (kind != RecordKind::kTrackPoint) {
    NameText(point.name, text_);
    record_.text = text_;
  } else {
    // The record is reused, and the run start before left the layer name in it.
    record_.text = {};
  }
  UpdateExtents(state_.extents, record_.latitude, record_.longitude);
  if (ExtentsSet(state_.extents)) CoverLongitude(state_.cover, record_.longitude);
  return true;
}

void GpxRecordWriter::Put() {
  line_.clear();
  AppendPointRecord(line_, record_);
  points_.Write(line_);
}

void GpxRecordWriter::PutRunStart(std::string_view layer) {
  record_ = PointRecord{};
  record_.gpx = true;
  record_.kind = RecordKind::kRunStart;
  record_.text = layer;
  Put();
  facts_.elevations.StartRun();
}

void GpxRecordWriter::OnWaypoint(const GpxPoint& point) {
  if (!StartPoint(point, "wpt", RecordKind::kWaypoint)) return;
  Put();
  ++facts_.counts.waypoints;
  ++state_.counters.waypoints;
}

void GpxRecordWriter::OnRoute(const GpxRoute& route) {
  ++route_places_;
  // A route is a run of its own: its first point joins nothing before it.
  PutRunStart({});
  const int number = GpxRouteNumber(route.number);
  record_ = PointRecord{};
  record_.gpx = true;
  record_.kind = RecordKind::kRouteHeader;
  const auto route_number = static_cast<std::int16_t>(number != 0 ? number : route_places_);
  record_.route_number = route_number;
  // Indexed as unsigned, so a negative number stays in range: -1 looks at 65535. A number used by
  // several routes is listed once.
  if (!route_seen_[static_cast<std::uint16_t>(route_number)]) {
    route_seen_[static_cast<std::uint16_t>(route_number)] = true;
    facts_.route_numbers.push_back(route_number);
  }
  NameText(route.name, text_);
  record_.text = text_.empty() ? kUntitledRoute : std::string_view(text_);
  Put();
  ++facts_.counts.routes;
}

void GpxRecordWriter::OnRoutePoint(const GpxPoint& point) {
  if (!StartPoint(point, "rtept", RecordKind::kRouteWaypoint)) return;
  Put();
  ++facts_.counts.route_points;
  // Goes up per route point, whereas facts_.counts.routes goes up per route.
  ++state_.counters.routes;
}

void GpxRecordWriter::OnTrack(const GpxTrack& track) {
  ++facts_.counts.tracks_seen;
  // Track 0 keeps all. Tracks left out are counted too, so the ordinal is the track's place in the
  // file.
  track_kept_ = track_ == 0 || track_ == facts_.counts.tracks_seen;
  if (!track_kept_) return;
  ascii_.Convert(track.name, ascii_name_);
  layer_ = layers_.Next(ascii_name_, facts_.counts.tracks_seen);
  facts_.track_layers.push_back(layer_);
}

void GpxRecordWriter::OnTrackSegment() {
  if (track_kept_) PutRunStart(layer_);
}

void GpxRecordWriter::OnTrackPoint(const GpxPoint& point) {
  // The kept test comes first, so a dropped track's points are not even checked for position.
  if (!track_kept_ || !StartPoint(point, "trkpt", RecordKind::kTrackPoint)) return;
  Put();
  ++facts_.counts.track_points;
  ++state_.counters.tracks;
}

void ReadGpxForDrawing(int fd, std::string_view shown_name, std::string_view head, long long track,
                       BufferedOutput& points, Pass1State& state, GpxDrawingFacts& facts,
                       Diagnostics& diag) {
  GpxRecordWriter writer(track, points, state, facts, diag);
  ReadGpxDescriptor(fd, shown_name, head, writer, diag);
  // Known only once the whole file is read, when its waypoints and routes have already been passed
  // to points.
  if (track > facts.counts.tracks_seen) {
    Fail(diag, kGpxUsageInInputs,
         "--track " + std::to_string(track) + ": " + std::string(shown_name) + " holds only " +
             std::to_string(facts.counts.tracks_seen) +
             (facts.counts.tracks_seen == 1 ? " track" : " tracks"));
  }
  Warn(diag, ConversionSummary(shown_name, facts.counts));
}

}  // namespace wegplot::gpx
