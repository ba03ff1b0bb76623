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

#include "input/point_file.h"

namespace wegplot {

// How each track point is marked: a POINT, a CIRCLE of radius MarkSize, or
// a cross of two LINEs.
enum class TrackSymbol { kPoint, kCircle, kCross };

struct DrawingStyle {
  TrackSymbol track_symbol = TrackSymbol::kPoint;
  // Track points joined, each to the one before; route waypoints always are.
  bool connect_lines = true;
  // With --crs and SCALE=N: N, the scale 1:N of a plotted map, which sizes
  // the symbols as on paper (PlotSizesFor). 0: the symbols are shares of
  // the extents (SizesFor).
  double plot_scale = 0;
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
