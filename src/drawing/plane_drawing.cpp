/*
 * Writes a plane drawing's header, waypoints, routes, the track lines left by the workers, and its
 * end. The constructor writes the header, the pass then hands over records in file order, and End
 * comes last. A route title sets the layer of the route waypoints after it, and route waypoints
 * and track points share one previous point for their lines back.
 */
#include "drawing/plane_drawing.h"

#include <utility>

#include "drawing/dxf_sections.h"

namespace wegplot {
namespace {

using Extended = long double;

// The route title's place and height, as single-precision values.
constexpr float kRouteTitlePlaceSingle = static_cast<float>(kRouteTitle.along_bottom);
constexpr float kRouteTitleHeightSingle = static_cast<float>(kRouteTitle.label_heights);
// The build stops here if kRouteTitle changes, since the narrowed values must equal these singles.
static_assert(kRouteTitlePlaceSingle == 0.4f && kRouteTitleHeightSingle == 1.5f);

// A LINE from `from` back to `to`.
template <typename Out>
void WriteJoin(Out& out, const LayerHeads& heads, const PointLines& from, const PointLines& to) {
  WriteLine(out, heads, from.x, from.y, to.x, to.y, from.Z(), to.Z());
}

}  // namespace

PlaneDrawing::PlaneDrawing(const Projection& projection, const DrawingStyle& style,
                           BufferedOutput& file)
    : projection_(projection),
      out_(file),
      mark_size_(projection.mark_size),
      waypoint_radius_(projection.waypoint_radius),
      label_height_(projection.label_height) {
  // The still empty kept_ is the previous point from the start, so KeepPrevious has something to
  // copy even after a job without a point to remember.
  previous_.Apply({false, true}, &kept_, [](const PointLines*) {});
  const HeaderLimits limits = ComputeHeaderLimits(projection);
  std::vector<LayerEntry> layers;
  if (style.gpx != nullptr) {
    layers = DrawingLayers(style.gpx->waypoints, style.gpx->track_layers,
                           style.gpx->route_numbers);
  }
  WriteHeader(out_,
              {FreeLine(limits.lower_x), FreeLine(limits.lower_y), FreeLine(limits.upper_x),
               FreeLine(limits.upper_y)},
              style.gpx != nullptr ? &layers : nullptr);
}

// Draws the line to a point before the job; the caller passes the track point's own bytes first,
// so the line follows its mark.
void PlaneDrawing::DrawTrackLine(const LayerHeads& track, const PointLines& point,
                                 const PointLines& previous) {
  WriteJoin(out_, track, point, previous);
  out_.Commit();
}

void PlaneDrawing::Draw(RecordKind kind, const RecordStep& step, const PointLines& point,
                        std::string_view text, std::int16_t route_number) {
  switch (kind) {
    case RecordKind::kWaypoint:
      WritePoint(out_, waypoint_, point.x, point.y, point.Z());
      WriteText(out_, waypoint_, point.x, point.y, label_height_, text, {}, point.Z());
      WriteCircle(out_, waypoint_, point.x, point.y, waypoint_radius_, point.Z());
      break;
    case RecordKind::kRouteHeader: {
      // The title 0.4 of the way along the bottom of the plot box, both
      // coordinates in the N form; its height is computed once the groups
      // before it are committed, as computing it can fail.
      route_ = LayerHeads(RouteLayerName(route_number));
      const Extended x_low = projection_.x_low;
      const Extended x_high = projection_.x_high;
      // With X from 0 to 33.28 the title stands at 33.28 * 0.4, about 13.31.
      WriteText(out_, route_, NumberLine(StoreSingle(x_low + (x_high - x_low) * kRouteTitlePlaceSingle)),
                NumberLine(projection_.y_low),
                [&] {
                  return NumberLine(
                      StoreSingle(Extended{projection_.label_height} * kRouteTitleHeightSingle));
                },
                text, kRouteTitlePrefix);
      break;
    }
    case RecordKind::kRouteWaypoint:
      WriteCircle(out_, route_, point.x, point.y, mark_size_, point.Z());
      WriteText(out_, route_, point.x, point.y, label_height_, text, {}, point.Z());
      // The new previous point is held by address, so its record must last until KeepPrevious
      // copies it.
      previous_.Apply(step, &point, [&](const PointLines* previous) {
        WriteJoin(out_, route_, point, *previous);
      });
      break;
    case RecordKind::kTrackPoint:
    case RecordKind::kRunStart:
    case RecordKind::kUnknown: break;
  }
  out_.Commit();
}

// WriteDrawing calls this only once the pass has returned, so nothing is drawn after the end.
void PlaneDrawing::End() { WriteDrawingEnd(out_); }

}  // namespace wegplot
