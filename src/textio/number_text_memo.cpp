/*
 * Gives every slot a valid entry at construction, so a lookup needs only one comparison of bits,
 * and replaces a slot's entry when another value meets it.
 */
#include "textio/number_text_memo.h"

#include "textio/number_text.h"

namespace wegplot {

NumberTextMemo::NumberTextMemo() : slots_(std::make_unique_for_overwrite<Slot[]>(kSlots)) {
  Slot empty{};
  empty.bits = kEmptySlot;
  char text[kMaxNumberTextLength];
  empty.length =
      static_cast<std::uint8_t>(FormatNumberText(text, std::bit_cast<double>(kEmptySlot)));
  std::memcpy(empty.text, text, empty.length);
  for (std::size_t i = 0; i < kSlots; ++i) slots_[i] = empty;
}

std::size_t NumberTextMemo::FormatAndKeep(char* out, Slot& slot, std::uint64_t bits, double value) {
  // The text goes to out first, so one too long to keep still reaches the caller and leaves the
  // slot's old entry whole.
  const std::size_t length = FormatNumberText(out, value);
  // Every double's text fits; a longer one would only not be kept.
  if (length <= kMaxTextLength) {
    slot.bits = bits;
    slot.length = static_cast<std::uint8_t>(length);
    std::memcpy(slot.text, out, length);
  }
  return length;
}

}  // namespace wegplot
