// What a latitude gives every point on it in the drawing, remembered: the
// cosine the X value takes, the Y value, and its F-form value line. Those
// are the costliest steps of a point after its number texts, and the
// points of a track share few latitudes (the minutes carry three decimals,
// so a track of a million points may cross only some thousands).
//
// A fixed table, so memory stays flat: a latitude that meets two others in
// its set of two entries is computed anew and takes the place of the one
// met longer ago. The caller chooses the set by a hash of its own (of the
// latitude's text, which it can have before the value), and entries are
// checked by the latitude's bits, so any hash gives what computing gives:
//   memo.Of(36.1, h).y == ProjectY(projection, 36.1)
//   memo.Of(36.1, h).y_line.View() == FreeLine(ProjectY(projection, 36.1)).View()
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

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
  // Sets of two entries: a latitude that comes back after another took its
  // place is mostly still in the set's second entry.
  static constexpr int kSetBits = 13;
  static constexpr std::size_t kSets = std::size_t{1} << kSetBits;
  static constexpr std::size_t kWays = 2;

  explicit LatitudeMemo(const Projection& projection);

  // The entry of the latitude, in the set of `hash`; a Y value beyond the
  // range of a single fails with 6 and is not remembered.
  const LatitudeEntry& Of(double latitude, std::uint64_t hash) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(latitude);
    LatitudeEntry* const set = SetOf(hash);
    if (set[0].latitude_bits == bits) return set[0];
    return OfInSet(set, latitude, bits);
  }

  // Asks for the set of `hash` to be fetched into the cache, for an Of soon
  // after: only a hint.
  void Prefetch(std::uint64_t hash) const {
    const LatitudeEntry* const set = SetOf(hash);
    __builtin_prefetch(&set[0]);
    __builtin_prefetch(&set[1]);
  }

 private:
  static constexpr std::uint64_t kEmptySlot = kNeverReadDoubleBits;

  // The first entry of the set of `hash` (MemoSlot).
  LatitudeEntry* SetOf(std::uint64_t hash) const {
    return &(*entries_)[MemoSlot(hash, kSetBits) * kWays];
  }
  // The latitude found in the second entry, or computed: either way it
  // comes first, and what was first moves second.
  [[gnu::noinline]] const LatitudeEntry& OfInSet(LatitudeEntry* set, double latitude,
                                                 std::uint64_t bits);

  const Projection& projection_;
  std::unique_ptr<std::array<LatitudeEntry, kSets * kWays>> entries_;
};

}  // namespace wegplot
