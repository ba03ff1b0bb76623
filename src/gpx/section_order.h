// Puts WEG.DAT's lines in its order, whatever the order in which they
// arrive: comments first, then the stand-alone waypoints, then one route
// block ("Route Data", each route's header and points, "E  END OF
// ROUTES") when there are routes, then the track log. Each kind keeps the
// order of arrival.
//
// Lines that come in this order go straight into the output. A waypoint
// that comes after a route or a track, or a route after a track, goes to a
// scratch file of its kind; Finish then builds the output once more from the
// pieces. Memory stays flat either way.
//
//   AddWaypoint(W1) BeginRoute(R1) AddRoutePoint(P1) BeginTrack(C) AddTrackPoint(T1)
//       -> W1 "Route Data" R1 P1 "E  END OF ROUTES" C T1           (streamed)
//   BeginTrack(C) AddTrackPoint(T1) AddWaypoint(W1)
//       -> W1 C T1                                                 (rebuilt)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gpx/diagnostics.h"
#include "gpx/scratch_file.h"

namespace wegplot::gpx {

class SectionOrder {
 public:
  // Scratch files are made in `folder`; messages name the output
  // `shown_name`.
  SectionOrder(const std::string& folder, const std::string& shown_name, Diagnostics& diag,
               ScratchFile::Kind kind = ScratchFile::Kind::kUnnamed);

  // Only before any other line.
  void AddComment(std::string_view line);
  void AddWaypoint(std::string_view line);
  // A route's header; its points follow with AddRoutePoint.
  void BeginRoute(std::string_view header);
  void AddRoutePoint(std::string_view line);
  // A track's comment line; its points follow with AddTrackPoint.
  void BeginTrack(std::string_view comment);
  void AddTrackPoint(std::string_view line);

  // Closes the last section and returns the file that holds the whole
  // output in order. Nothing may be added afterwards.
  ScratchFile& Finish();

  // True when some line came out of order and Finish had to rebuild.
  bool rebuilt() const { return assembled_.has_value(); }

 private:
  enum class Level { kWaypoints, kRoutes, kTracks };

  ScratchFile& LateFile(std::optional<ScratchFile>& file);
  void LeaveWaypoints();
  void EnterTracks();

  std::string folder_;
  std::string shown_name_;
  Diagnostics& diag_;
  ScratchFile::Kind kind_;
  ScratchFile main_;
  std::optional<ScratchFile> late_waypoints_;
  std::optional<ScratchFile> late_routes_;
  std::optional<ScratchFile> assembled_;
  Level level_ = Level::kWaypoints;
  bool route_block_open_ = false;  // "Route Data" is in main_
  bool route_is_late_ = false;     // the current route goes to late_routes_
  // Offsets in main_: the end of the waypoints, the end of the route lines
  // (before the end marker) and the start of the track log.
  std::uint64_t waypoints_end_ = 0;
  std::uint64_t routes_end_ = 0;
  std::uint64_t tracks_begin_ = 0;
};

}  // namespace wegplot::gpx
