// Pass 1: reads WEG.DAT line by line (inside a route block field by field),
// classifies every line, parses each record, writes it to the point file,
// counts it and folds its position into the extents, and tells an observer
// of every count as it rises. An interrupt noted meanwhile stops it before
// the next line or field.
//
// With more than one thread the parsing of the records runs on workers, a
// job of lines at a time, and everything else stays on the caller's thread
// in file order: the point file, the counts, the extents, the observer and
// the failure, which is always the first in file order. Whatever the thread
// count, every byte, count and failure is the same.
//
//   "N36 12.000 W115 18.000 ..."  -> "T  N36 ..." -> a track point
//   "W  RIVER  N40 ..."           -> a waypoint
//   "Route Data"                  -> route block up to a field "E  ..."
//   anything else                 -> a comment
#pragma once

#include <cstdint>
#include <string>

#include "input/extents.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

namespace wegplot {

// The input file, read by pass 1.
inline constexpr const char* kDataFileName = "WEG.DAT";

enum class Count { kComments, kWaypoints, kTracks, kRoutes };

// Counts of pass 1, 64 bits wide so that no input can wrap them: a large
// valid file must neither show negative counts nor turn into "no data".
struct Counters {
  std::int64_t comments = 0;
  std::int64_t waypoints = 0;
  std::int64_t tracks = 0;
  std::int64_t routes = 0;  // route waypoints, not routes

  // The counter of a count: Of(Count::kTracks) is tracks.
  std::int64_t& Of(Count count) {
    switch (count) {
      case Count::kComments: return comments;
      case Count::kWaypoints: return waypoints;
      case Count::kTracks: return tracks;
      case Count::kRoutes: break;
    }
    return routes;
  }
};

// The state pass 1 leaves behind for the rest of the run. record_line keeps
// the last line or field read, for the error report.
struct Pass1State {
  std::string record_line;
  Counters counters;
  Extents extents;
  // The longitudes of the points the extents hold, for --crs=utm.
  LongitudeCover cover;
};

// Told of each count right after it rose, once per counted record.
class CountObserver {
 public:
  virtual void CountRose(Count count, std::int64_t value) = 0;

 protected:
  ~CountObserver() = default;
};

// `threads`, the caller's own among them, from 1 to kMaxThreads.
void RunPass1(InputFile& data, OutputFile& point_file, Pass1State& state,
              CountObserver& observer, int threads = 1);

}  // namespace wegplot
