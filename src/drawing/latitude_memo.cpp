#include "drawing/latitude_memo.h"

namespace wegplot {

LatitudeMemo::LatitudeMemo(const Projection& projection)
    : projection_(projection), entries_(std::make_unique<std::array<LatitudeEntry, kSlots>>()) {
  for (LatitudeEntry& entry : *entries_) entry.latitude_bits = kEmptySlot;
}

void LatitudeMemo::Compute(LatitudeEntry& entry, double latitude, std::uint64_t bits) {
  // Y first: when it fails, the slot keeps what it held, whole.
  const float y = ProjectY(projection_, latitude);
  entry.cosine = LatitudeCosine(latitude);
  entry.y = y;
  entry.y_line = FreeLine(y);
  entry.latitude_bits = bits;
}

}  // namespace wegplot
