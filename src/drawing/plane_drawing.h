// The plane drawing: every record's entities at its projected X and Y, the
// values in the F form and the sizes in the N form, written in file order
// through one DXF output. Track points are drawn apart, each into bytes of
// its own (DrawTrackPoint), which the drawing then takes in their place;
// everything else it draws itself. Only writing: the reading, the numbers
// and the threads are the pass's (drawing/plane_pass.h).
//
//   T,T (points, lines on) -> POINT, POINT, LINE from the second back to the first
//   Title 1, R, R          -> on ROUTE-1: the title TEXT, per R a CIRCLE and
//                             a TEXT, and a LINE from the second R to the first
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "drawing/dxf_output.h"
#include "drawing/projection.h"
#include "drawing/record_rules.h"
#include "platform/buffered_output.h"

namespace wegplot {

// A point with its value lines: X, Y and, in a drawing in three
// dimensions, Z (else empty).
struct PointLines {
  PlanePoint point;
  FreeLine x;
  FreeLine y;
  FreeLine z;
  ZLine Z() const { return z.View(); }
};

// A position in the plane with its value lines.
inline PointLines ProjectLines(const Projection& projection, double latitude, double longitude) {
  double x = longitude;
  double y = latitude;
  PlanePlacement(projection).Place(&x, &y, 1);
  const PlanePoint point{static_cast<float>(x), static_cast<float>(y)};
  return {point, FreeLine(point.x), FreeLine(point.y), FreeLine()};
}

// An elevation in metres as the drawing's value line: metres at the scale
// in the drawing's unit, stored as single.
//   (412.5, 0.001 km a metre at 1:1) -> " .4125 \r\n"
inline FreeLine ElevationLine(double metres, double units_per_metre) {
  return FreeLine(StoreSingle(static_cast<long double>(metres) * units_per_metre));
}

// What track points are drawn with, a copy for each thread that draws them:
// what they read must share no cache line with what another thread writes.
struct TrackLook {
  TrackLook(const Projection& projection_in, const DrawingStyle& style_in)
      : projection(projection_in), style(style_in), mark_size(projection_in.mark_size) {
    tracks.emplace_back(kTrackLayer);
    if (style.gpx != nullptr) {
      for (const std::string& layer : style.gpx->track_layers) tracks.emplace_back(layer);
    }
  }
  Projection projection;
  DrawingStyle style;
  // TRACK, then a GPX's track layers (GpxRuns).
  std::vector<LayerHeads> tracks;
  NumberLine mark_size;
};

// The ends of a cross's strokes, 2 x MarkSize each way, each rounded to
// single.
struct CrossEnds {
  const PointLines& point;
  float mark_size;
  std::pair<FreeLine, FreeLine> Horizontal() const { return Ends(point.point.x); }
  std::pair<FreeLine, FreeLine> Vertical() const { return Ends(point.point.y); }
  std::pair<FreeLine, FreeLine> Ends(float at) const {
    const long double centre = at;
    const long double size = mark_size;
    return {FreeLine(StoreSingle(centre - size * kCrossReach)),
            FreeLine(StoreSingle(size * kCrossReach + centre))};
  }
};

// A track point's mark by the style on its layer `track` and, when
// `join_to` is given, its line back to that point; a failure (an end of a
// cross too large) leaves what was committed before it. Drawn for every
// track point, on any thread.
inline void DrawTrackPoint(GatheredLines& out, const TrackLook& look, const LayerHeads& track,
                           const PointLines& point, const PointLines* join_to) {
  switch (look.style.track_symbol) {
    case TrackSymbol::kPoint: WritePoint(out, track, point.x, point.y, point.Z()); break;
    case TrackSymbol::kCircle:
      WriteCircle(out, track, point.x, point.y, look.mark_size, point.Z());
      break;
    case TrackSymbol::kCross:
      WriteCross(out, track, point.x, point.y, CrossEnds{point, look.projection.mark_size},
                 point.Z());
      break;
  }
  if (join_to != nullptr) {
    WriteLine(out, track, point.x, point.y, join_to->x, join_to->y, point.Z(), join_to->Z());
  }
  out.Commit();
}

class PlaneDrawing {
 public:
  // Writes the header; the limits are computed first, so a failure leaves
  // the file empty.
  // A GPX's drawing lists its layers in the header (style.gpx).
  PlaneDrawing(const Projection& projection, const DrawingStyle& style, BufferedOutput& file);
  PlaneDrawing(const PlaneDrawing&) = delete;
  PlaneDrawing& operator=(const PlaneDrawing&) = delete;

  // Bytes of entities drawn apart (DrawTrackPoint), in their place.
  void Pass(std::string_view bytes) { out_.Pass(bytes); }
  // A track point in file order with its rule's step, its entities drawn
  // apart: it moves the previous point, and draws its line back when it was
  // drawn without it (`line_left`). The point is referred to, not copied,
  // until KeepPrevious.
  void DrawTrackPoint(const RecordStep& step, const PointLines& point, bool line_left,
                      const LayerHeads& track) {
    previous_.Apply(step, &point, [&](const PointLines* previous) {
      if (line_left) DrawTrackLine(track, point, *previous);
    });
  }
  // The previous point copied out of the record it was given with, before
  // that record goes.
  void KeepPrevious() {
    kept_ = *previous_.Get();
    previous_.Apply({false, true}, &kept_, [](const PointLines*) {});
  }
  // Any other record in file order with its rule's step: its entities.
  void Draw(RecordKind kind, const RecordStep& step, const PointLines& point,
            std::string_view text, std::int16_t route_number);
  // The end of the entities and of the file.
  void End();

 private:
  void DrawTrackLine(const LayerHeads& track, const PointLines& point, const PointLines& previous);

  const Projection projection_;
  FileLines out_;
  // The previous point: a record's, or the copy kept of it.
  PointLines kept_;
  PreviousPoint<const PointLines*> previous_;
  NumberLine mark_size_;
  LayerHeads waypoint_{kWaypointLayer};
  LayerHeads route_{""};
  NumberLine waypoint_radius_;
  NumberLine label_height_;
};

}  // namespace wegplot
