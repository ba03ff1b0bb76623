#include "drawing/latitude_memo.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "platform/failure.h"
#include "support/failure_code.h"

namespace wegplot {
namespace {

using testing::CodeOf;

const Extents kExtents{44.0, 49.0, 3.8, 9.3};

void ExpectComputed(const Projection& p, const LatitudeEntry& entry, double latitude) {
  const float y = ProjectY(p, latitude);
  ASSERT_EQ(std::bit_cast<std::uint32_t>(entry.y), std::bit_cast<std::uint32_t>(y)) << latitude;
  ASSERT_EQ(entry.y_line.View(), FreeLine(y).View()) << latitude;
  ASSERT_EQ(entry.cosine, LatitudeCosine(latitude)) << latitude;
}

// The memo only remembers: a million points over a few thousand latitudes,
// met in an order that makes slots change hands, give exactly what
// computing gives, and so do the points projected with its cosines. The
// caller's hash only chooses the slot: here it is now the latitude's bits,
// now a few small numbers that make all latitudes meet in few slots.
TEST(LatitudeMemoTest, GivesWhatComputingGives) {
  const Projection p = SetUpProjection(kExtents, 1.0, 1.0);
  LatitudeMemo memo(p);
  std::mt19937_64 random(7);
  for (int i = 0; i < 1000000; ++i) {
    const double lat = 44.0 + static_cast<double>(random() % 300000) / 60000.0;
    const double lon = 3.8 + static_cast<double>(random() % 330000) / 60000.0;
    const std::uint64_t hash = i % 2 == 0 ? std::bit_cast<std::uint64_t>(lat) : random() % 4;
    const LatitudeEntry& entry = memo.Of(lat, hash);
    ExpectComputed(p, entry, lat);
    const PlanePoint direct = ProjectPoint(p, lat, lon);
    ASSERT_EQ(ProjectX(p, lon, entry.cosine), direct.x) << lat << " " << lon;
    ASSERT_EQ(entry.y, direct.y) << lat;
  }
  // Zero and negative zero are two latitudes with the same values.
  ExpectComputed(p, memo.Of(0.0, 1), 0.0);
  ExpectComputed(p, memo.Of(-0.0, 1), -0.0);
}

// A Y value that fails leaves the set as it was: the latitudes remembered
// there before still give their own entries, in either order, and the
// failing one fails again.
TEST(LatitudeMemoTest, FailureRemembersNothing) {
  const Projection p = SetUpProjection(kExtents, 1.0, 1.0);
  LatitudeMemo memo(p);
  const double huge = 1e300;
  const double sharers[] = {44.0, 45.5};
  constexpr std::uint64_t kSameSet = 12345;
  for (const double sharer : sharers) ExpectComputed(p, memo.Of(sharer, kSameSet), sharer);
  EXPECT_EQ(CodeOf([&] { memo.Of(huge, kSameSet); }), kOverflow);
  EXPECT_EQ(CodeOf([&] { memo.Of(huge, kSameSet); }), kOverflow);
  for (const double sharer : sharers) ExpectComputed(p, memo.Of(sharer, kSameSet), sharer);
  ExpectComputed(p, memo.Of(sharers[0], kSameSet), sharers[0]);
}

}  // namespace
}  // namespace wegplot
