// What each record of the point file draws beside its own entities: which
// points are joined by a line, the one previous point that track points
// and route waypoints share, and, for a drawing that makes each run of
// joined track points one polyline, where the runs open and close. Rules
// only: the entities are the drawing's, the points the placement's.
//
//   lines on:  T, T, T        -> -, join, join   (each back to the one before)
//   any:       Title, R, R, Title, R -> the first R of the file alone, every
//                                       later R joined, across routes
//   lines on:  T, T, R, T     -> the last T joined to the R
//   lines off: T, T           -> no join, and the previous point untouched
//   runs:      T, T, T, R, T  -> run opened at the second T (from the
//                                first), extended at the third, closed at
//                                the R, opened again at the last T (from R)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/elevation_fill.h"
#include "input/point_file.h"

namespace wegplot {

// How each track point is marked: a POINT, a CIRCLE of radius MarkSize, or
// a cross of two LINEs.
enum class TrackSymbol { kPoint, kCircle, kCross };

// What the drawing of a GPX input knows beside its records, from its pass 1:
// the layers its run starts name, in order, and its routes' numbers, for the
// layer table; whether it is drawn at its elevations, and the notes the
// elevation fill needs (input/elevation_fill.h).
struct GpxDrawing {
  std::vector<std::string> track_layers;
  std::vector<std::int16_t> route_numbers;  // each once, in order
  bool waypoints = false;
  bool three_d = false;
  std::vector<LeadingElevation> elevation_notes;
  // Drawing units in a metre of elevation, for the plane drawing: the
  // UNITS= unit at the SCALE= scale. (A drawing in a coordinate system
  // takes the system's unit.)
  double plane_units_per_metre = 1;
};

struct DrawingStyle {
  TrackSymbol track_symbol = TrackSymbol::kPoint;
  // Track points joined, each to the one before; route waypoints always are.
  bool connect_lines = true;
  // A GPX input's drawing; none for a receiver dump.
  const GpxDrawing* gpx = nullptr;
  bool ThreeD() const { return gpx != nullptr && gpx->three_d; }
  // With --crs and SCALE=N: N, the scale 1:N of a plotted map, which sizes
  // the symbols as on paper (PlotSizesFor). 0: the symbols are shares of
  // the extents (SizesFor).
  double plot_scale = 0;
};

// The layer of the track points: TRACK (index 0) until a GPX's run start
// names the next of its track layers (1, 2, ...); a run start without a
// name (a route's) leaves it.
//   layers {TRACK-A, TRACK-B}: T -> 0, run start TRACK-A, T -> 1, run start
//   TRACK-A, T -> 1, run start "", run start TRACK-B, T -> 2
class TrackLayerIndex {
 public:
  void RunStart(std::string_view layer, const GpxDrawing* gpx) {
    if (layer.empty() || gpx == nullptr) return;
    if (index_ > 0 && gpx->track_layers[index_ - 1] == layer) return;
    if (index_ < gpx->track_layers.size() && gpx->track_layers[index_] == layer) ++index_;
  }
  std::uint32_t Get() const { return static_cast<std::uint32_t>(index_); }

 private:
  std::size_t index_ = 0;
};

// What the records of a GPX carry from one to the next, for both drawings:
// the track layer and the elevation fill. A receiver dump's records keep
// layer 0 and elevation 0.
class GpxRuns {
 public:
  explicit GpxRuns(const GpxDrawing* gpx)
      : gpx_(gpx), fill_(gpx != nullptr ? gpx->elevation_notes : no_notes_) {}
  GpxRuns(const GpxRuns&) = delete;
  GpxRuns& operator=(const GpxRuns&) = delete;

  // Each record read, in file order: the elevation its point is drawn at,
  // in metres (a waypoint stands alone; a run start begins a run).
  double Next(const PointRecord& record) {
    switch (record.kind) {
      case RecordKind::kRunStart:
        fill_.StartRun();
        layer_.RunStart(record.text, gpx_);
        break;
      case RecordKind::kTrackPoint:
      case RecordKind::kRouteWaypoint: return fill_.Point(record.has_elevation, record.elevation);
      case RecordKind::kWaypoint: return record.has_elevation ? record.elevation : 0;
      case RecordKind::kRouteHeader:
      case RecordKind::kUnknown: break;
    }
    return 0;
  }
  // The layer of the track points from here on.
  std::uint32_t Layer() const { return layer_.Get(); }

 private:
  const GpxDrawing* gpx_;
  const std::vector<LeadingElevation> no_notes_;
  ElevationFill fill_;
  TrackLayerIndex layer_;
};

// The rule's word on one record.
struct RecordStep {
  bool join = false;      // a line from this record's point back to the previous point
  bool remember = false;  // this record's point becomes the previous point
};

class RecordRules {
 public:
  // Track points are joined only with `connect_lines`; route waypoints always.
  explicit RecordRules(bool connect_lines) : connect_lines_(connect_lines) {}

  // The first track point and the first route waypoint of the file only
  // remember themselves; the counts are 64-bit, so they never come back to 1.
  RecordStep Next(RecordKind kind) {
    switch (kind) {
      case RecordKind::kTrackPoint:
        ++track_points_read_;
        if (!connect_lines_) return {};
        return {track_points_read_ != 1, true};
      case RecordKind::kRouteWaypoint:
        ++route_waypoints_read_;
        return {route_waypoints_read_ != 1, true};
      case RecordKind::kRunStart:
        // A GPX's segment or route: its first point joins nothing before it.
        track_points_read_ = 0;
        route_waypoints_read_ = 0;
        break;
      case RecordKind::kWaypoint:
      case RecordKind::kRouteHeader:
      case RecordKind::kUnknown: break;
    }
    return {};
  }

 private:
  bool connect_lines_;
  std::int64_t track_points_read_ = 0;
  std::int64_t route_waypoints_read_ = 0;
};

// The one previous point, in the form a drawing keeps it.
//   Apply({join, remember}, p, draw) -> draw(previous) if join, then previous = p
template <typename Point>
class PreviousPoint {
 public:
  const Point& Get() const { return point_; }
  template <typename Join>
  void Apply(const RecordStep& step, const Point& point, Join&& join) {
    if (step.join) join(point_);
    if (step.remember) point_ = point;
  }

 private:
  Point point_{};
};

// Where a track polyline opens, grows and closes: a track point joined back
// extends the open run, or opens one whose first vertex is the point it is
// joined to; any other point remembered closes the run.
struct RunStep {
  bool close = false;  // the open run ends before this record
  bool open = false;   // a run starts, its first vertex the previous point
  bool vertex = false; // this point is the run's next vertex
};

class TrackRuns {
 public:
  RunStep Next(RecordKind kind, const RecordStep& step) {
    RunStep run;
    if (kind == RecordKind::kTrackPoint && step.join) {
      run.open = !open_;
      run.vertex = true;
      open_ = true;
    } else if (step.remember && open_) {
      run.close = true;
      open_ = false;
    }
    return run;
  }
  // A run is open at the end of the file: it still needs its close.
  bool Open() const { return open_; }

 private:
  bool open_ = false;
};

}  // namespace wegplot
