// The running minimum and maximum of the latitudes and longitudes of all
// points of pass 1. All four at 0.0 means no point has been taken yet.
//
//   Extents e;  UpdateExtents(e, 36.2, -115.3);  // min = max = the point
//               UpdateExtents(e, 36.0, -115.0);  // lat 36.0..36.2,
//                                                // lon -115.3..-115.0
//
// Beside them, for --crs=utm, the longitudes by whole degree, which tell
// the smallest range of longitudes that holds every point, across 180 or
// not (the extents' range is the smallest only when it spans at most 180):
//   CoverLongitude(c, -179.99); CoverLongitude(c, 179.99);
//   CoverCentre(c) -> 180 (the range 179.99 .. -179.99, 0.02 wide)
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace wegplot {

struct Extents {
  double min_latitude = 0.0;
  double max_latitude = 0.0;
  double min_longitude = 0.0;
  double max_longitude = 0.0;
};

void UpdateExtents(Extents& extents, double latitude, double longitude);

// True once a point has been taken (not all four at 0.0).
bool ExtentsSet(const Extents& extents);

inline constexpr int kCoverBins = 360;  // one a degree, from -180

struct LongitudeCover {
  // Bit b: a longitude in [b - 180, b - 179) was taken (180 in the last).
  std::array<std::uint64_t, (kCoverBins + 63) / 64> taken{};
  // The least and the greatest longitude of each bin taken.
  std::array<double, kCoverBins> low{};
  std::array<double, kCoverBins> high{};
};

// Folds one longitude (-180..180; outside, it counts in the nearest bin).
void CoverLongitude(LongitudeCover& cover, double longitude);

// The centre of the smallest range of longitudes that holds every one
// taken, in (-180, 180]; nothing when none was. Gaps within one degree do
// not count: they matter only for points that go round the whole earth.
//   {8.5, 9.5} -> 9     {170, -170} -> 180     {-179, 1} -> -89
std::optional<double> CoverCentre(const LongitudeCover& cover);

}  // namespace wegplot
