#include "textio/memo_slot.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>

namespace wegplot {
namespace {

// Every key has a slot inside the table, and the positions of a track,
// which differ only in their last bits, spread over it: 10,000 latitudes a
// thousandth of a minute apart take more than 6,500 of 16,384 slots (keys
// at random would take about 7,500).
TEST(MemoSlot, StaysInsideTheTableAndSpreadsNearbyValues) {
  EXPECT_EQ(MemoSlot(0, 14), 0u);
  EXPECT_EQ(MemoSlot(1, 14), 10125u);
  for (const int bits : {1, 8, 13, 14}) {
    for (const std::uint64_t key : {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0},
                                    kNeverReadDoubleBits, std::bit_cast<std::uint64_t>(47.25)}) {
      EXPECT_LT(MemoSlot(key, bits), std::size_t{1} << bits);
    }
  }
  std::set<std::size_t> slots;
  for (int i = 0; i < 10000; ++i) {
    slots.insert(MemoSlot(std::bit_cast<std::uint64_t>(47.0 + i / 60000.0), 14));
  }
  EXPECT_GT(slots.size(), 6500u);
  EXPECT_TRUE(std::isnan(std::bit_cast<double>(kNeverReadDoubleBits)));
}

}  // namespace
}  // namespace wegplot
