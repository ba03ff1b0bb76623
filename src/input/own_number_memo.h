// The values of the number texts read back from the point file, remembered
// by their text: a track repeats its latitudes and longitudes, and finding
// a text in a table costs less than reading its digits (which ends in a
// division). A fixed direct-mapped table, so memory stays flat: a text that
// meets another in its slot is read anew and takes the slot over.
//
// A key is a text's bytes up to and including its first blank, zeros after
// it: texts with the same key are the same text, so a value kept for one is
// the value of the other. Only texts that read as the program's own number
// shape and end at that blank are kept, so a text found needs no check.
//   KeyOf("47.25 ,8.5 \r\n...")   -> words "47.25 \0\0", 0, 0; length 5
//   KeyOf("<23 bytes, no blank>") -> false
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textio/digit_words.h"
#include "textio/memo_slot.h"

namespace wegplot {

class OwnNumberMemo {
 public:
  static constexpr int kSlotBits = 14;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  // A key holds a number text of up to 23 characters and its blank; the
  // program writes at most 19 ("-179.1234567890123"). Finding the blank
  // reads kKeyReach bytes.
  static constexpr std::size_t kMaxKeyLength = 23;
  static constexpr std::size_t kKeyReach = 32;

  struct Key {
    std::uint64_t words[3];
    std::size_t length;  // of the text, without its blank
    std::uint64_t hash;  // of the words, for this table and others
    std::size_t slot;
  };

  OwnNumberMemo() : slots_(std::make_unique<Slot[]>(kSlots)) {}

  // The key of the text at `text`, which has kKeyReach bytes to read; false
  // when none of the first kMaxKeyLength is a blank. KeyOf is the fast
  // form where the machine has 16-byte vectors, PortableKeyOf the plain
  // one; they give the same keys.
  static bool KeyOf(const char* text, Key& key) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
    const auto blanks =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, blank))) |
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, blank))) << 16;
    if (blanks == 0) return false;
    const int length = std::countr_zero(blanks);
    if (length >= static_cast<int>(kMaxKeyLength)) return false;
    // The bytes through the blank kept, from a window on 32 set bytes
    // followed by 32 clear ones.
    const char* const keep = kKeepWindow + 32 - (length + 1);
    const __m128i low_key =
        _mm_and_si128(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep)));
    const __m128i high_key =
        _mm_and_si128(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + 16)));
    key.words[0] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(low_key));
    key.words[1] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(low_key, low_key)));
    key.words[2] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(high_key));
    Finish(key, length);
    return true;
#else
    return PortableKeyOf(text, key);
#endif
  }

  static bool PortableKeyOf(const char* text, Key& key) {
    std::uint64_t words[3];
    std::memcpy(words, text, sizeof words);
    const std::uint64_t blanks[3] = {BlankFlags(words[0]), BlankFlags(words[1]),
                                     BlankFlags(words[2])};
    if ((blanks[0] | blanks[1] | blanks[2]) == 0) return false;
    // The high bit of the first blank.
    const int blank_bit = blanks[0] != 0   ? std::countr_zero(blanks[0])
                          : blanks[1] != 0 ? 64 + std::countr_zero(blanks[1])
                                           : 128 + std::countr_zero(blanks[2]);
    const int length = blank_bit / 8;
    if (length >= static_cast<int>(kMaxKeyLength)) return false;
    for (int i = 0; i < 3; ++i) key.words[i] = words[i] & LowBits(blank_bit + 1 - 64 * i);
    Finish(key, length);
    return true;
  }

  // The value kept for the key, or null.
  const double* Find(const Key& key) const {
    const Slot& slot = slots_[key.slot];
    const std::uint64_t differ = (slot.words[0] ^ key.words[0]) | (slot.words[1] ^ key.words[1]) |
                                 (slot.words[2] ^ key.words[2]);
    return differ == 0 ? &slot.value : nullptr;
  }

  // Asks for the key's slot to be fetched into the cache: only a hint.
  void Prefetch(const Key& key) const { __builtin_prefetch(&slots_[key.slot]); }

  // The value of the key's text, read as the own number shape up to its
  // blank: it takes the slot over.
  void Keep(const Key& key, double value) {
    Slot& slot = slots_[key.slot];
    std::memcpy(slot.words, key.words, sizeof slot.words);
    slot.value = value;
  }

 private:
  static void Finish(Key& key, int length) {
    key.length = static_cast<std::size_t>(length);
    key.hash = key.words[0] ^ std::rotl(key.words[1], 21) ^ std::rotl(key.words[2], 42);
    key.slot = MemoSlot(key.hash, kSlotBits);
  }

  // The lowest `bits` bits set, for any count: none below 1, all from 64.
  static std::uint64_t LowBits(int bits) {
    if (bits <= 0) return 0;
    if (bits >= 64) return ~std::uint64_t{0};
    return (std::uint64_t{1} << bits) - 1;
  }

  // An empty slot's words are all zero, which no key has: every key holds
  // its blank.
  struct Slot {
    std::uint64_t words[3];
    double value;
  };
  static_assert(sizeof(Slot) == 32);

  alignas(64) static constexpr char kKeepWindow[64] = {
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

  std::unique_ptr<Slot[]> slots_;  // kSlots of them, 512 KiB, made once
};

}  // namespace wegplot
