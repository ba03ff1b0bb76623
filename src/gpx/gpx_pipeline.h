// GPX read while it is taken in: the XML reading stays on the calling
// thread, and what it finds goes through a bounded queue to `events` on a
// thread of its own, in file order. What `events` sees, every failure and
// everything it writes are those of reading straight into it:
//   - a failure of `events` ends the read at that event, whatever the
//     reading had found beyond it, and passes through unchanged;
//   - a failure of the reading (malformed XML, a read error) comes after
//     every event before it has been taken in, with its text in diag;
//   - an interrupt noted by the reading ends the taking in at once.
//
//   ReadGpxPipelined([&](GpxEvents& sink, Diagnostics& d) { ReadGpxFile(path, sink, d); },
//                    converter, diag, 2)
//     -> converter.OnTrackPoint(...) for each trkpt, on the second thread
//   ... with threads 1, or a thread that cannot start: read(converter, diag)
//
// Memory stays flat: at most kPipelineBatches batches of at most
// kBatchEvents events and about kBatchBytes of their texts are in flight.
#pragma once

#include <cstddef>
#include <functional>

#include "gpx/diagnostics.h"
#include "gpx/gpx_reader.h"

namespace wegplot::gpx {

inline constexpr std::size_t kPipelineBatches = 8;
inline constexpr std::size_t kBatchEvents = 2048;
inline constexpr std::size_t kBatchBytes = 128 * 1024;

// What reads the GPX: calls the events of `sink` in file order, and fails
// through `reader_diag`, which is the caller's own only while no thread runs.
using GpxRead = std::function<void(GpxEvents& sink, Diagnostics& reader_diag)>;

// Runs `read` with `events` taking what it finds on one more thread when
// `threads` is at least 2 (the caller's own counted); else, or when that
// thread cannot start, straight on the caller's thread. `events` and diag
// belong to the other thread until this returns or throws.
void ReadGpxPipelined(const GpxRead& read, GpxEvents& events, Diagnostics& diag, int threads);

}  // namespace wegplot::gpx
