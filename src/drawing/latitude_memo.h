// What a latitude gives every point on it in the drawing, remembered: the
// cosine the X value takes, the Y value, and its F-form value line. Those
// are the costliest steps of a point after its number texts, and the
// points of a track share few latitudes (the minutes carry three decimals,
// so a track of a million points may cross only some thousands).
//
// A fixed table, so memory stays flat: a latitude that meets another in its
// slot is computed anew. The caller chooses the slot by a hash of its own
// (of the latitude's text, which it can have before the value), and the
// entry is checked by the latitude's bits, so any hash gives what computing
// gives:
//   memo.Of(36.1, h).y == ProjectY(projection, 36.1)
//   memo.Of(36.1, h).y_line.View() == FreeLine(ProjectY(projection, 36.1)).View()
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drawing/dxf_lines.h"
#include "drawing/projection.h"
#include "textio/memo_slot.h"

namespace wegplot {

// One cache line.
struct alignas(64) LatitudeEntry {
  long double cosine;
  std::uint64_t latitude_bits;
  float y;
  FreeLine y_line;
};
static_assert(sizeof(LatitudeEntry) == 64);

class LatitudeMemo {
 public:
  static constexpr int kSlotBits = 14;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

  explicit LatitudeMemo(const Projection& projection);

  // The entry of the latitude, in the slot of `hash`; a Y value beyond the
  // range of a single fails with 6 and is not remembered.
  const LatitudeEntry& Of(double latitude, std::uint64_t hash) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(latitude);
    LatitudeEntry& entry = (*entries_)[SlotOf(hash)];
    if (entry.latitude_bits != bits) Compute(entry, latitude, bits);
    return entry;
  }

  // Asks for the slot of `hash` to be fetched into the cache, for an Of
  // soon after: only a hint.
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&(*entries_)[SlotOf(hash)]); }
  static std::size_t SlotOf(std::uint64_t hash) { return MemoSlot(hash, kSlotBits); }

 private:
  static constexpr std::uint64_t kEmptySlot = kNeverReadDoubleBits;

  [[gnu::noinline]] void Compute(LatitudeEntry& entry, double latitude, std::uint64_t bits);

  const Projection& projection_;
  std::unique_ptr<std::array<LatitudeEntry, kSlots>> entries_;
};

}  // namespace wegplot
