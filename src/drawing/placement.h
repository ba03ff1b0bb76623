// Where a drawing puts a position and how large its symbols are: the one
// interface of the two placements, the plane projection (PlanePlacement,
// drawing/projection.h) and the transform into a coordinate system
// (CrsPlacement, drawing/crs.h). A placement turns longitudes and latitudes
// into drawing X and Y in place; the box of the drawing and the symbol
// sizes follow from the extents, which the plane knows before its first
// position and a coordinate system only after its last.
//
//   plane, KM 1:1, lat 36.0..36.2, lon -115.3..-115.0:
//     Place(x = -115.15, y = 36.1) -> x 13.49, y 11.09; the box 0..33.28 by
//     0..22.19; the mark size 0.01349
//   EPSG:2056: Place(x = 8.5, y = 47.0) -> x 2680721.63, y 1205983.59;
//     SizesFor(the box of what was placed) -> shares of its larger span
#pragma once

#include <concepts>
#include <cstddef>

namespace wegplot {

template <typename Number>
struct DrawingBox {
  Number x_low = 0, x_high = 0, y_low = 0, y_high = 0;
};

template <typename Number>
struct SymbolSizes {
  Number waypoint_radius = 0;
  Number mark_size = 0;  // track circles and route waypoints; a cross reaches twice it
  Number label_height = 0;
};

// Shares of the reference length, the drawn length of the larger span, for
// the symbol sizes: one set for both placements. The plane takes them as
// singles (0.005f, the single nearest 0.005).
inline constexpr SymbolSizes<double> kSymbolShares{0.005, 0.0005, 0.015};

// Where a route title stands: this share of the box's width along its
// bottom edge, and this many label heights high.
struct TitlePlace {
  double along_bottom;
  double label_heights;
};
inline constexpr TitlePlace kRouteTitle{0.4, 1.5};

// A cross reaches this many mark sizes from its point.
inline constexpr int kCrossReach = 2;

// A placement: Place(x, y, count) turns x[i] longitudes and y[i] latitudes
// into drawing X and Y in place and gives how many it placed (the first it
// could not place ends them).
template <typename P>
concept Placement = requires(const P& placement, double* x, double* y, std::size_t count) {
  { placement.Place(x, y, count) } -> std::same_as<std::size_t>;
};

// The sizes and the title's place in a box known only once every position
// is placed: shares of its larger span, the east-west one when they are
// equal.
//   box 0..1000 by 0..400 -> waypoint radius 5, mark size 0.5, label height 15
SymbolSizes<double> SizesFor(const DrawingBox<double>& box);

// A plotted map's symbols, on paper: text (route titles kRouteTitleHeightFactor
// times as high), waypoint circles, track marks and route waypoints.
inline constexpr double kPlotLabelHeightMm = 2.5;
inline constexpr double kPlotWaypointRadiusMm = 1.5;
inline constexpr double kPlotMarkSizeMm = 0.5;

// The sizes on a map plotted at 1:`plot_scale` (SCALE=N with --crs),
// whatever the extents: N times those on paper, in a unit of `unit_metres`
// metres on the ground.
//   1:25000, metres        -> waypoint radius 37.5, mark size 12.5, label height 62.5
//   1:1000, US survey feet -> 4.9212.., 1.6404.., 8.2021..
SymbolSizes<double> PlotSizesFor(double plot_scale, double unit_metres);

}  // namespace wegplot
