#include "drawing/crs_pass.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/failure.h"
#include "platform/ordered_pipeline.h"
#include "textio/read_number.h"

namespace wegplot {
namespace {

bool HasPosition(RecordKind kind) {
  return kind == RecordKind::kTrackPoint || kind == RecordKind::kWaypoint ||
         kind == RecordKind::kRouteWaypoint;
}

// The number texts of the records taken whole, up to the first that fails:
// how many positions were read.
std::size_t ReadNumbers(GeoreferencedDrawing::Batch& batch, int& failure) {
  for (std::size_t i = 0; i < batch.x.size(); ++i) {
    auto& pending = batch.pending[batch.pending_of[i]];
    if (!pending.from_texts) continue;
    const std::string_view texts(batch.texts.data() + pending.text_at, pending.text_length);
    try {
      pending.latitude = ReadNumber(texts.substr(0, pending.latitude_length));
      pending.longitude = ReadNumber(texts.substr(pending.latitude_length));
    } catch (...) {
      failure = CaughtFailureCode();
      return i;
    }
    batch.x[i] = pending.longitude;
    batch.y[i] = pending.latitude;
  }
  return batch.x.size();
}

// The batch's positions in the CRS with the transform's copy `copy`, up to
// the first that could not be read or transformed; their extents, and how
// many lie outside the CRS's area of use.
void Place(const CrsTransform& crs, std::size_t copy, GeoreferencedDrawing::Batch& batch) {
  int number_failure = 0;
  const std::size_t read = ReadNumbers(batch, number_failure);
  double* const x = batch.x.data();
  double* const y = batch.y.data();
  for (std::size_t i = 0; i < read; ++i) {
    if (!crs.InAreaOfUse(y[i], x[i])) ++batch.outside;
  }
  batch.transformed = CrsPlacement(crs, copy).Place(x, y, read);
  for (std::size_t i = 0; i < batch.transformed; ++i) {
    if (i == 0) batch.box = {x[i], x[i], y[i], y[i]};
    batch.box.x_low = std::min(batch.box.x_low, x[i]);
    batch.box.x_high = std::max(batch.box.x_high, x[i]);
    batch.box.y_low = std::min(batch.box.y_low, y[i]);
    batch.box.y_high = std::max(batch.box.y_high, y[i]);
  }
  batch.number_failure = batch.transformed == read ? number_failure : 0;
}

}  // namespace

void ReadGeoreferenced(PointFileReader& points, const CrsTransform& crs,
                       GeoreferencedDrawing& drawing, std::string& failed_record, int threads) {
  using Batch = GeoreferencedDrawing::Batch;
  // Each batch on one thread, with a copy of the transform of its own while
  // it works; never more batches at once than copies.
  std::mutex copies_lock;
  std::vector<std::size_t> free_copies;
  for (std::size_t copy = 0; copy < crs.Copies(); ++copy) free_copies.push_back(copy);
  const int workers = std::min<int>(threads, static_cast<int>(crs.Copies())) - 1;
  // A GPX's track layer and elevation fill, in file order.
  GpxRuns gpx_runs(drawing.Style().gpx);
  OrderedPipeline<Batch> batches(
      workers,
      [&](Batch& batch, std::size_t) {
        std::size_t copy;
        {
          const std::lock_guard<std::mutex> hold(copies_lock);
          copy = free_copies.back();
          free_copies.pop_back();
        }
        Place(crs, copy, batch);
        drawing.Prepare(batch);
        const std::lock_guard<std::mutex> hold(copies_lock);
        free_copies.push_back(copy);
      },
      [&](Batch& batch) { drawing.Store(batch, failed_record); });
  batches.Run(
      [&] {
        Batch& reading = batches.Filling();
        std::string_view latitude;
        std::string_view longitude;
        Batch::Pending pending{RecordKind::kTrackPoint, true, 0, 0, 0, 0, reading.texts.size(), 0};
        if (points.TakeTrackPoint(latitude, longitude)) {
          // Its numbers are read with the transform, off this thread.
          reading.texts.append(latitude);
          reading.texts.append(longitude);
          pending.latitude_length = static_cast<std::uint32_t>(latitude.size());
          pending.text_length = latitude.size() + longitude.size();
        } else {
          const PointRecord& record = points.ReadByRules();
          const double elevation = gpx_runs.Next(record);
          pending = {record.kind,          false,
                     0,                    0,
                     record.latitude,      record.longitude,
                     reading.texts.size(), record.text.size(),
                     gpx_runs.Layer(),     elevation};
          reading.texts.append(record.text);
          if (record.kind == RecordKind::kRouteHeader) {
            pending.route_number = static_cast<std::int16_t>(record.route_number);
          }
        }
        reading.pending.push_back(pending);
        if (HasPosition(pending.kind)) {
          reading.pending_of.push_back(static_cast<std::uint32_t>(reading.pending.size() - 1));
          reading.x.push_back(pending.longitude);
          reading.y.push_back(pending.latitude);
          if (reading.x.size() == GeoreferencedDrawing::kBatchPositions) batches.Submit();
        }
      },
      [&] { return points.AtEnd(); });
}

}  // namespace wegplot
