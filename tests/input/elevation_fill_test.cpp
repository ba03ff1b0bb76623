#include "input/elevation_fill.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace wegplot {
namespace {

using Elevations = std::vector<std::optional<double>>;

// Pass 1's notes, then pass 2's fill over the same runs.
std::vector<std::vector<double>> Filled(const std::vector<Elevations>& runs) {
  LeadingElevations notes;
  for (const Elevations& run : runs) {
    notes.StartRun();
    for (const auto& elevation : run) notes.Point(elevation);
  }
  ElevationFill fill(notes.Notes());
  std::vector<std::vector<double>> out;
  for (const Elevations& run : runs) {
    fill.StartRun();
    out.emplace_back();
    for (const auto& elevation : run) out.back().push_back(fill.Point(elevation));
  }
  return out;
}

TEST(ElevationFill, EarlierThenLaterThenZeroWithinEachRun) {
  const auto n = std::nullopt;
  const std::vector<Elevations> runs = {
      {n, n, 5.0, n, 7.0, n},  // leading points take the first later one
      {n, n},                  // no elevation at all: 0, not the run before's
      {3.0, n},
      {},                      // an empty run takes no note
      {n, -2.5},
      {-0.0, n, 1.0},
  };
  const std::vector<std::vector<double>> want = {
      {5, 5, 5, 5, 7, 7}, {0, 0}, {3, 3}, {}, {-2.5, -2.5}, {-0.0, -0.0, 1}};
  EXPECT_EQ(Filled(runs), want);
  LeadingElevations notes;
  for (const Elevations& run : runs) {
    notes.StartRun();
    for (const auto& elevation : run) notes.Point(elevation);
  }
  // Only the runs that begin without an elevation and have one later.
  ASSERT_EQ(notes.Notes().size(), 2u);
  EXPECT_EQ(notes.Notes()[0].run, 1u);
  EXPECT_EQ(notes.Notes()[1].run, 5u);
}

}  // namespace
}  // namespace wegplot
