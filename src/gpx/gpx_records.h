// Pass 1 of a GPX input: the document read straight into the point file's
// records for the drawing (input/gpx_point_records.h), with the counts, the
// extents and the longitudes a WEG.DAT's pass 1 leaves, and what the
// drawing needs beside them: each track's layer, the notes of the
// elevation fill and how many points had no elevation. Positions are
// checked as gpx2weg checks them, with its warnings, and parsed once to a
// double; names are whole. Memory stays flat but for a name per track and
// a note per run that begins without elevation.
//
//   <trk><name>Day 1</name><trkseg><trkpt lat="47.1234567891" lon="8.5"><ele>512</ele>
//       -> "GS,11:TRACK-DAY_1", "GT,47.1234567891,8.5,512"; layer TRACK-DAY_1
//   <wpt lat="40.25" lon="-75.5"><name>Lake, "Tahoe"</name></wpt>
//       -> "GW,40.25,-75.5,,14:Lake, \"Tahoe\"" (names in the drawing's code page)
//   <rte> -> "GS,0:" (a run of its own), "GH,1,10:<No Title>", its points
//   a second track named "Day 1" -> layer TRACK-DAY_1-2; one without a name, the
//       third of the file -> TRACK-3
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gpx/ascii_text.h"
#include "gpx/conversion.h"
#include "gpx/diagnostics.h"
#include "gpx/gpx_reader.h"
#include "input/elevation_fill.h"
#include "input/pass1.h"
#include "input/point_file.h"
#include "platform/buffered_output.h"

namespace wegplot::gpx {

// A DXF layer name of R12: at most this many characters of A-Z, 0-9, $, -, _.
inline constexpr std::size_t kMaxLayerName = 31;
inline constexpr std::string_view kTrackLayerPrefix = "TRACK-";
// The title of a route without a name, as a receiver dump's draws.
inline constexpr std::string_view kUntitledRoute = "<No Title>";

// What pass 2 needs of a GPX input beside its point file.
struct GpxDrawingFacts {
  std::vector<std::string> track_layers;  // in file order, each once
  LeadingElevations elevations;  // the notes of the elevation fill
  std::int64_t without_elevation = 0;  // points drawn that had no <ele>
  std::vector<std::int16_t> route_numbers;  // each once, in order
  ConversionCounts counts;
};

// Track layer names, each made valid and unique:
//   ("Day 1", 1) -> "TRACK-DAY_1"   ("", 3) -> "TRACK-3"   ("Day 1", 4) again -> "TRACK-DAY_1-2"
//   a name of 40 characters -> cut to 31 with its prefix, and to 29 before "-2"
class TrackLayers {
 public:
  // `ascii`: the track's name made ASCII (AsciiTransliterator); `ordinal`:
  // the track's place in the file, from 1.
  std::string Next(std::string_view ascii, std::int64_t ordinal);

 private:
  std::unordered_set<std::string> used_;
};

class GpxRecordWriter : public GpxEvents {
 public:
  // `track`: the one track (from 1) to draw, 0 for all.
  GpxRecordWriter(long long track, BufferedOutput& points, Pass1State& state,
                  GpxDrawingFacts& facts, Diagnostics& diag);

  void OnWaypoint(const GpxPoint& point) override;
  void OnRoute(const GpxRoute& route) override;
  void OnRoutePoint(const GpxPoint& point) override;
  void OnTrack(const GpxTrack& track) override;
  void OnTrackSegment() override;
  void OnTrackPoint(const GpxPoint& point) override;

 private:
  // The point's record with its position and elevation; false (warned,
  // counted) when its position is bad.
  bool StartPoint(const GpxPoint& point, std::string_view element, RecordKind kind);
  void Put();
  // A run start on `layer` (a route's: none), and the fill's run with it.
  void PutRunStart(std::string_view layer);

  long long track_;
  BufferedOutput& points_;
  Pass1State& state_;
  GpxDrawingFacts& facts_;
  Diagnostics& diag_;
  AsciiTransliterator ascii_;
  TrackLayers layers_;
  std::int64_t route_places_ = 0;
  std::vector<bool> route_seen_ = std::vector<bool>(1 << 16, false);
  bool track_kept_ = false;
  std::string layer_;
  PointRecord record_;
  // Reused from record to record.
  std::string text_, ascii_name_, line_;
};

// Reads the GPX document on `fd` (after `head`, bytes already read from it)
// into `points`. A --track beyond the document's tracks fails with
// kGpxUsageInInputs once it is read; gpx2weg's summary of what was taken
// goes to standard error at the end.
void ReadGpxForDrawing(int fd, std::string_view shown_name, std::string_view head, long long track,
                       BufferedOutput& points, Pass1State& state, GpxDrawingFacts& facts,
                       Diagnostics& diag);

}  // namespace wegplot::gpx
