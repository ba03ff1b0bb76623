// The X of a position, the fast path against the extended one, on
// latitudes below and above 45 degrees (where the extended cosine takes its
// general argument reduction) and over the whole globe.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "drawing/plane_point.h"

namespace {

constexpr std::size_t kPositionCount = 4096;

struct Position {
  double latitude;
  double longitude;
};

std::vector<Position> Positions(double low, double high) {
  std::mt19937_64 random(30);
  std::uniform_real_distribution<double> latitude(low, high);
  std::uniform_real_distribution<double> longitude(-10.0, 30.0);
  std::vector<Position> positions(kPositionCount);
  for (Position& p : positions) p = {latitude(random), longitude(random)};
  return positions;
}

const wegplot::Projection& TheProjection() {
  static const wegplot::Projection projection =
      wegplot::SetUpProjection(wegplot::Extents{-90.0, 90.0, -10.0, 30.0}, 1.0, 25000.0);
  return projection;
}

template <float (*Transform)(const wegplot::Projection&, double, double)>
void BM_X(benchmark::State& state) {
  const std::vector<Position> positions =
      Positions(static_cast<double>(state.range(0)), static_cast<double>(state.range(1)));
  const wegplot::Projection& projection = TheProjection();
  std::size_t i = 0;
  for (auto _ : state) {
    const Position& p = positions[i++ % kPositionCount];
    benchmark::DoNotOptimize(Transform(projection, p.latitude, p.longitude));
  }
}

BENCHMARK(BM_X<wegplot::PlaneX>)->Args({0, 45})->Args({45, 70})->Args({-90, 90});
BENCHMARK(BM_X<wegplot::ExactPlaneX>)->Args({0, 45})->Args({45, 70})->Args({-90, 90});

}  // namespace

BENCHMARK_MAIN();
