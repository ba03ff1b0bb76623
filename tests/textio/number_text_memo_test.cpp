#include "textio/number_text_memo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "textio/number_text.h"

namespace wegplot {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRounds = 600000;
#else
constexpr int kRounds = 3000000;
#endif

std::string Reference(double value) {
  char text[kMaxNumberTextLength];
  return std::string(text, FormatNumberText(text, value));
}

// The memo's text, from a buffer filled with junk first, so that a text that
// relies on what the buffer held shows.
// With a hash, the slot is the hash's; any hash gives the same texts.
std::string Memoized(NumberTextMemo& memo, double value, const std::uint64_t* hash = nullptr) {
  char text[kMaxNumberTextLength];
  std::memset(text, '#', sizeof text);
  const std::size_t length =
      hash != nullptr ? memo.Format(text, value, *hash) : memo.Format(text, value);
  EXPECT_LE(length, NumberTextMemo::kMaxTextLength);
  return std::string(text, length);
}

std::size_t SlotOf(double value) {
  return NumberTextMemo::SlotOf(std::bit_cast<std::uint64_t>(value));
}

// Positions as a track gives them (degrees and minutes with three decimals),
// drawn from a small pool so that they come back, and now and then any bit
// pattern at all (infinities and NaNs among them) or a value in the
// exponent layout, which take slots over. Half of them come with a hash of
// the caller's: the pool index, or one of a few hashes that make values of
// all kinds meet in few slots.
TEST(NumberTextMemo, GivesWhatFormatNumberTextGivesOverAStreamOfPositions) {
  std::mt19937_64 random(7);
  std::vector<double> pool;
  for (int i = 0; i < 40000; ++i) {
    const double minutes = static_cast<double>(random() % 60000) / 1000.0;
    const double degrees = static_cast<double>(random() % 180) + minutes / 60.0;
    pool.push_back(random() % 2 ? degrees : -degrees);
  }
  NumberTextMemo memo;
  for (int i = 0; i < kRounds; ++i) {
    double value;
    switch (random() % 16) {
      case 0:
        value = std::bit_cast<double>(random());
        break;
      case 1:
        value =
            pool[random() % pool.size()] * std::pow(10.0, static_cast<int>(random() % 600) - 300);
        break;
      default:
        value = pool[random() % pool.size()];
        break;
    }
    const std::uint64_t hash = random() % 3 == 0 ? random() % 4 : random() % pool.size();
    ASSERT_EQ(Memoized(memo, value, i % 2 == 0 ? &hash : nullptr), Reference(value))
        << std::bit_cast<std::uint64_t>(value);
  }
}

// Values that share a slot, with texts of different lengths, in turn: each
// must come back with its own text and length, never the tail of another.
TEST(NumberTextMemo, ValuesSharingASlotKeepTheirOwnTexts) {
  // Short and long texts, both zeros, an infinity, the exponent layouts.
  const double seeds[] = {0.5,
                          -0.0,
                          0.0,
                          -12.575,
                          1e16,
                          -1.234567890123456e-308,
                          std::numeric_limits<double>::infinity(),
                          47.24971666666667};
  std::mt19937_64 random(3);
  for (const double seed : seeds) {
    SCOPED_TRACE(Reference(seed));
    // Degrees that land in the seed's slot, found by trying.
    std::vector<double> sharing = {seed};
    while (sharing.size() < 5) {
      const double candidate = static_cast<double>(random() % 360000000) / 1e6 *
                               std::pow(10.0, static_cast<int>(random() % 40) - 20);
      if (SlotOf(candidate) == SlotOf(seed)) sharing.push_back(candidate);
    }
    NumberTextMemo memo;
    for (int i = 0; i < 200; ++i) {
      const double value = sharing[random() % sharing.size()];
      ASSERT_EQ(Memoized(memo, value), Reference(value));
    }
  }
}

TEST(NumberTextMemo, ZerosAndTheEmptySlotPatternAreGivenRight) {
  const double empty = std::bit_cast<double>(NumberTextMemo::kEmptySlot);
  NumberTextMemo memo;
  // On a fresh table the empty pattern meets its own slot, already "kept".
  EXPECT_EQ(Memoized(memo, empty), " NAN");
  EXPECT_EQ(Memoized(memo, -0.0), " 0");
  EXPECT_EQ(Memoized(memo, 0.0), " 0");
  EXPECT_EQ(Memoized(memo, -0.0), " 0");
  EXPECT_EQ(Memoized(memo, 36.20575), " 36.20575");
  EXPECT_EQ(Memoized(memo, 36.20575), " 36.20575");
  EXPECT_EQ(Memoized(memo, empty), " NAN");
}

}  // namespace
}  // namespace wegplot
