// Pass 2 throughput: WriteDrawing over a point file of track points (the
// hot path: read, project, format, write), and the heap allocations it makes
// per record, which should be none once the record's strings have grown.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "drawing/plane_pass.h"
#include "drawing/projection.h"
#include "input/point_file_writer.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

namespace {

std::int64_t allocations = 0;

}  // namespace

// Counting replacements of the global allocation functions; GCC takes the
// free of a pointer from this operator new for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace wegplot;

constexpr const char* kBenchPoints = "dxf_writer_bench.points";
constexpr const char* kBenchDrawing = "dxf_writer_bench.dxf";

// Track points spread over the extents, five decimals as pass 1 writes them;
// every tenth record a route waypoint.
void WritePointFile(int records) {
  OutputFile out(kBenchPoints);
  PointRecord record;
  record.kind = RecordKind::kRouteHeader;
  record.text = "BENCH";
  record.route_number = 1.0f;
  WritePointRecord(out, record);
  for (int i = 0; i < records; ++i) {
    record.latitude = 36.0 + (i % 2000) * 0.0001;
    record.longitude = -115.3 + (i % 3000) * 0.0001;
    const bool route_waypoint = i % 10 == 9;
    record.kind = route_waypoint ? RecordKind::kRouteWaypoint : RecordKind::kTrackPoint;
    record.text = route_waypoint ? "WPT001" : "";
    WritePointRecord(out, record);
  }
  out.Close();
}

void BM_WriteDrawing(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  WritePointFile(records);
  const Projection projection = SetUpProjection(Extents{36.0, 36.2, -115.3, -115.0}, 1.0, 1);
  DrawingStyle style;
  style.track_symbol = state.range(1) ? TrackSymbol::kCross : TrackSymbol::kPoint;
  style.connect_lines = true;
  std::int64_t allocations_in_loop = 0;
  for (auto _ : state) {
    InputFile points(kBenchPoints);
    OutputFile drawing(kBenchDrawing);
    PointFileReader reader(points);
    const std::int64_t before = allocations;
    WriteDrawing(reader, projection, style, drawing);
    allocations_in_loop += allocations - before;
    points.Close();
    drawing.Close();
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["allocs_per_record"] =
      static_cast<double>(allocations_in_loop) / static_cast<double>(state.iterations() * records);
  std::remove(kBenchPoints);
  std::remove(kBenchDrawing);
}
BENCHMARK(BM_WriteDrawing)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
