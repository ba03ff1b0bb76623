// The user's projected coordinate system, through PROJ: WGS 84 latitude and
// longitude become the CRS's eastings and northings in its own unit, by
// PROJ's best operation. PROJ works here with its database and the files
// installed beside it (the grids, its proj.ini) alone: no network, no user
// folder, no setting from the environment, no other file, even one a CRS
// text names, so a drawing depends on its data, its CRS and the installed
// PROJ only. PROJ itself comes from a ProjLibrary, which must outlive
// everything made through it.
//
//   CheckCrs(proj, "EPSG:2056") -> nullopt      CheckCrs(proj, "utm") -> nullopt
//   CheckCrs(proj, "EPSG:4326") -> "EPSG:4326 is not a projected coordinate system"
//   CheckCrs(proj, "25832")     -> "...; did you mean EPSG:25832?"
//   CheckCrs(proj, "+init=FILE:x +type=crs") -> "a CRS text may not name a file (+init=)"
//   CheckCrs(unloaded, "utm")   -> "cannot load PROJ's library libproj.so.25: ..."
//   UtmCrsFor(47.3, 8.5)   -> "EPSG:32632"      UtmCrsFor(-33.9, 18.4) -> "EPSG:32734"
//   CrsTransform t(proj, "EPSG:2056"); lon 8.5, lat 47.0 -> E 2680721.63, N 1205983.59
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "drawing/placement.h"

namespace wegplot {

class ProjLibrary;

// --crs=utm: the WGS 84 / UTM zone of the centre of the data's extents.
// In any case: "UTM" also, which PROJ itself finds ambiguous.
inline constexpr std::string_view kUtmCrsKeyword = "utm";
bool IsUtmKeyword(std::string_view text);

// What one drawing unit is, for the DXF header: $INSUNITS and $MEASUREMENT.
struct DrawingUnit {
  int insunits = 0;     // 6 metres, 2 feet, 21 US survey feet, 0 anything else
  int measurement = 1;  // 1 metric, 0 imperial
  double metres = 1;    // one unit in metres, as PROJ gives it: 0.3048 for a foot
  std::string name;     // the unit's own name, "metre"
};

// Nothing when PROJ takes `text` as a projected CRS (or it is "utm"), else
// the one-line message why not, PROJ's own where it gives one; when `proj`
// did not load, its reason, whatever the text.
std::optional<std::string> CheckCrs(const ProjLibrary& proj, std::string_view text);

// The EPSG code of the WGS 84 / UTM zone that holds the position: 6-degree
// zones from 180 W, north of the equator 326NN, south 327NN; longitude 180
// belongs to zone 60.
std::string UtmCrsFor(double latitude, double longitude);

// A transform from WGS 84 longitude and latitude to the CRS, in the CRS's
// unit, easting first whatever the CRS's own axis order. For each position
// PROJ chooses the best operation that holds it, among those whose grids
// are installed, as its own cs2cs does.
class CrsTransform {
 public:
  // Positions transformed in one call to PROJ.
  static constexpr std::size_t kBatchSize = 1024;
  // Copies of the transform at most, for as many threads (no more than the
  // `threads` given); PROJ gains little from more.
  static constexpr int kTransformThreads = 8;

  // `text` must pass CheckCrs and not be "utm" (it raises Failure 5 else).
  // `threads` (1 or more) bounds the copies: 1 is one copy, no helper.
  //   CrsTransform(proj, "EPSG:2056", 4).Copies() -> 4
  CrsTransform(const ProjLibrary& proj, std::string_view text, int threads = 1);
  ~CrsTransform();
  CrsTransform(const CrsTransform&) = delete;
  CrsTransform& operator=(const CrsTransform&) = delete;

  // In place: x[i] longitude -> easting, y[i] latitude -> northing. The
  // index of the first position PROJ cannot transform (an error or an
  // infinite result), or `count` when all went through. With the first
  // copy: not to be called by two threads at once.
  std::size_t Transform(double* x, double* y, std::size_t count) const {
    return TransformWithCopy(0, x, y, count);
  }
  // Inside the CRS's area of use (edges included); a CRS without one holds
  // every position.
  bool InAreaOfUse(double latitude, double longitude) const;
  // The operation PROJ chooses for the position, with its accuracy:
  //   EPSG:2056, (47.0, 8.5) ->
  //   "Inverse of CH1903+ to WGS 84 (1) + Swiss Oblique Mercator 1995, accuracy 1 m"
  std::string OperationAt(double latitude, double longitude) const;

  // The copies of the transform, each for one thread at a time: a caller
  // that splits its own work among threads gives each thread its copy.
  //   t.TransformWithCopy(1, x, y, n) on one thread while
  //   t.TransformWithCopy(0, x2, y2, m) runs on another
  std::size_t Copies() const;
  // Transform with the given copy (0 .. Copies() - 1), never in parallel.
  std::size_t TransformWithCopy(std::size_t copy, double* x, double* y, std::size_t count) const;

  const DrawingUnit& Unit() const { return unit_; }
  // The CRS's name, "CH1903+ / LV95".
  const std::string& Name() const { return name_; }
  // The CRS as ESRI WKT, one line, for the .prj beside the drawing.
  const std::string& EsriWkt() const { return esri_wkt_; }

 private:
  struct Proj;
  std::unique_ptr<Proj> proj_;
  DrawingUnit unit_;
  std::string name_;
  std::string esri_wkt_;
  // Area of use in degrees; west > east when it crosses 180.
  bool has_area_ = false;
  double west_ = 0, south_ = 0, east_ = 0, north_ = 0;
};

// The transform as a placement, with one of its copies: for one thread at a
// time. The box is that of the positions placed, the sizes follow from it
// (SizesFor).
class CrsPlacement {
 public:
  CrsPlacement(const CrsTransform& crs, std::size_t copy) : crs_(crs), copy_(copy) {}
  std::size_t Place(double* x, double* y, std::size_t count) const {
    return crs_.TransformWithCopy(copy_, x, y, count);
  }

 private:
  const CrsTransform& crs_;
  std::size_t copy_;
};
static_assert(Placement<CrsPlacement>);

}  // namespace wegplot
