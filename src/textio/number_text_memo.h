// The number texts of doubles already formatted, for a writer that formats
// the same values again and again: the positions of a track repeat a lot (the
// minutes carry three decimals, so a track meets few distinct latitudes and
// longitudes). A fixed direct-mapped table checked by the double's exact bit
// pattern, so memory stays flat whatever the input: a value that meets
// another in its slot is formatted anew and takes the slot over. The slot is
// chosen by the bits, or by a hash the caller has before the value (of the
// text it was read from), so that it can be fetched ahead; any hash gives
// the same texts.
//
//   memo.Format(out, 36.20575)  -> " 36.20575" (formatted, kept)
//   memo.Format(out, 36.20575)  -> " 36.20575" (copied from its slot)
//   memo.Format(out, -0.0)      -> " 0", as FormatNumberText gives it
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "textio/memo_slot.h"

namespace wegplot {

class NumberTextMemo {
 public:
  static constexpr int kSlotBits = 13;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  // The longest number text of a double ("-1.234567890123456D-308").
  static constexpr std::size_t kMaxTextLength = 23;
  // An empty slot holds a NaN pattern that no number read from text has,
  // with its own number text, so that even that pattern is given right.
  static constexpr std::uint64_t kEmptySlot = kNeverReadDoubleBits;

  NumberTextMemo();

  // FormatNumberText(out, value), byte for byte: writes the number text to
  // out (at least kMaxNumberTextLength bytes; bytes past the text may be
  // overwritten) and returns its length.
  std::size_t Format(char* out, double value) {
    return Format(out, value, std::bit_cast<std::uint64_t>(value));
  }
  // The same, in the slot of `hash`.
  std::size_t Format(char* out, double value, std::uint64_t hash) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Slot& slot = slots_[SlotOf(hash)];
    if (slot.bits != bits) return FormatAndKeep(out, slot, bits, value);
    std::memcpy(out, slot.text, sizeof slot.text);
    return slot.length;
  }

  // Asks for the slot of `hash` to be fetched into the cache: only a hint.
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[SlotOf(hash)]); }

  // The slot of a hash, or of a bit pattern (MemoSlot).
  static std::size_t SlotOf(std::uint64_t hash) { return MemoSlot(hash, kSlotBits); }

 private:
  // Two slots to a cache line.
  struct alignas(32) Slot {
    std::uint64_t bits;
    char text[kMaxTextLength];
    std::uint8_t length;
  };
  static_assert(sizeof(Slot) == 32);

  // FormatNumberText into out; the text then takes the slot over.
  static std::size_t FormatAndKeep(char* out, Slot& slot, std::uint64_t bits, double value);

  std::unique_ptr<Slot[]> slots_;  // kSlots of them, 256 KiB, made once
};

}  // namespace wegplot
