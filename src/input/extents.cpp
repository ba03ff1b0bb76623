#include "input/extents.h"

#include <cassert>
#include <cmath>

namespace wegplot {

// All four at 0.0 is the "no point yet" state, so a point at exactly 0, 0
// taken first leaves them there and the next point starts the extents.
void UpdateExtents(Extents& extents, double latitude, double longitude) {
  if (extents.min_latitude == 0.0 && extents.max_latitude == 0.0 &&
      extents.min_longitude == 0.0 && extents.max_longitude == 0.0) {
    extents.min_latitude = latitude;
    extents.max_latitude = latitude;
    extents.min_longitude = longitude;
    extents.max_longitude = longitude;
    return;
  }
  if (latitude < extents.min_latitude) extents.min_latitude = latitude;
  if (latitude > extents.max_latitude) extents.max_latitude = latitude;
  if (longitude < extents.min_longitude) extents.min_longitude = longitude;
  if (longitude > extents.max_longitude) extents.max_longitude = longitude;
}

bool ExtentsSet(const Extents& extents) {
  return extents.min_latitude != 0.0 || extents.max_latitude != 0.0 ||
         extents.min_longitude != 0.0 || extents.max_longitude != 0.0;
}

void CoverLongitude(LongitudeCover& cover, double longitude) {
  double place = std::floor(longitude + 180.0);
  if (!(place >= 0)) place = 0;  // NaN too
  if (place > kCoverBins - 1) place = kCoverBins - 1;
  const auto bin = static_cast<std::size_t>(place);
  std::uint64_t& word = cover.taken[bin / 64];
  const std::uint64_t bit = std::uint64_t{1} << (bin % 64);
  if ((word & bit) == 0) {
    word |= bit;
    cover.low[bin] = cover.high[bin] = longitude;
  } else if (longitude < cover.low[bin]) {
    cover.low[bin] = longitude;
  } else if (longitude > cover.high[bin]) {
    cover.high[bin] = longitude;
  }
}

std::optional<double> CoverCentre(const LongitudeCover& cover) {
  constexpr double kTurn = 360.0;
  int first = -1, last = -1;
  // The widest gap between the bins taken, from the greatest longitude of
  // one to the least of the next; the range then runs from the far side of
  // the gap round to its near side. The gap over 180 goes first, so that
  // a range that need not cross 180 does not.
  double widest = 0, west = 0, east = 0;
  for (int bin = 0; bin < kCoverBins; ++bin) {
    if ((cover.taken[static_cast<std::size_t>(bin) / 64] >> (bin % 64) & 1) == 0) continue;
    if (first < 0) first = bin;
    last = bin;
  }
  if (first < 0) return std::nullopt;
  const auto at = [](int bin) { return static_cast<std::size_t>(bin); };
  widest = cover.low[at(first)] + kTurn - cover.high[at(last)];
  west = cover.low[at(first)];
  east = cover.high[at(last)];
  int previous = first;
  for (int bin = first + 1; bin <= last; ++bin) {
    if ((cover.taken[at(bin) / 64] >> (bin % 64) & 1) == 0) continue;
    const double gap = cover.low[at(bin)] - cover.high[at(previous)];
    if (gap > widest) {
      widest = gap;
      west = cover.low[at(bin)];
      east = cover.high[at(previous)] + kTurn;
    }
    previous = bin;
  }
  assert(east >= west);
  double centre = (west + east) / 2;
  if (centre > 180.0) centre -= kTurn;
  if (centre <= -180.0) centre += kTurn;
  return centre;
}

}  // namespace wegplot
