/*
 * Handles the latitudes that the inline check of a set's first entry did not match, keeping both
 * entries ordered by last use.
 */
#include "drawing/latitude_memo.h"

namespace wegplot {

LatitudeMemo::LatitudeMemo(const Projection& projection)
    : projection_(projection), entries_(std::make_unique<std::array<LatitudeEntry, kSets * kWays>>()) {
  // Zero bits are those of latitude 0.0, which would then match an entry whose values were never
  // computed.
  for (LatitudeEntry& entry : *entries_) entry.latitude_bits = kEmptySlot;
}

const LatitudeEntry& LatitudeMemo::OfInSet(LatitudeEntry* set, double latitude,
                                           std::uint64_t bits) {
  if (set[1].latitude_bits == bits) {
    std::swap(set[0], set[1]);
    return set[0];
  }
  // Y first: when it fails, the set keeps what it held, whole.
  LatitudeEntry entry;
  entry.y = ProjectY(projection_, latitude);
  entry.cosine = LatitudeCosine(latitude);
  entry.y_line = FreeLine(entry.y);
  entry.latitude_bits = bits;
  set[1] = set[0];
  set[0] = entry;
  return set[0];
}

}  // namespace wegplot
