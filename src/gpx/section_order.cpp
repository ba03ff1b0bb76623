/*
 * Appends lines to main_ for as long as their section is still open, and sends waypoints or routes
 * that come too late to side files. The level only moves forward, and main_'s size is noted at
 * each step. Finish uses these offsets to cut main_ apart and set the late lines between its
 * pieces.
 */
#include "gpx/section_order.h"

#include "gpx/weg_lines.h"

namespace wegplot::gpx {

SectionOrder::SectionOrder(const std::string& folder, const std::string& shown_name,
                           Diagnostics& diag, ScratchFile::Kind kind)
    : folder_(folder), shown_name_(shown_name), diag_(diag), kind_(kind),
      main_(folder, shown_name, diag, kind) {}

// Made on first use, so an empty optional tells Finish that no line of that kind came late.
ScratchFile& SectionOrder::LateFile(std::optional<ScratchFile>& file) {
  if (!file) file.emplace(folder_, shown_name_, diag_, kind_);
  return *file;
}

void SectionOrder::AddComment(std::string_view line) { main_.WriteLine(line); }

void SectionOrder::AddWaypoint(std::string_view line) {
  if (level_ == Level::kWaypoints) {
    main_.WriteLine(line);
  } else {
    LateFile(late_waypoints_).WriteLine(line);
  }
}

void SectionOrder::LeaveWaypoints() {
  if (level_ != Level::kWaypoints) return;
  waypoints_end_ = main_.size();
  level_ = Level::kRoutes;
}

void SectionOrder::EnterTracks() {
  if (level_ == Level::kTracks) return;
  // Without routes this is what sets waypoints_end_; left at 0, a rebuild would lose main_'s
  // waypoints.
  LeaveWaypoints();
  // Taken before the end marker is written, so that late routes can still join the block ahead of
  // it.
  routes_end_ = main_.size();
  if (route_block_open_) main_.WriteLine(kRouteEndLine);
  tracks_begin_ = main_.size();
  level_ = Level::kTracks;
}

void SectionOrder::BeginRoute(std::string_view header) {
  route_is_late_ = level_ == Level::kTracks;
  if (route_is_late_) {
    LateFile(late_routes_).WriteLine(header);
    return;
  }
  LeaveWaypoints();
  if (!route_block_open_) main_.WriteLine(kRouteDataLine);
  route_block_open_ = true;
  main_.WriteLine(header);
}

void SectionOrder::AddRoutePoint(std::string_view line) {
  if (route_is_late_) {
    late_routes_->WriteLine(line);
  } else {
    main_.WriteLine(line);
  }
}

void SectionOrder::BeginTrack(std::string_view comment) {
  EnterTracks();
  main_.WriteLine(comment);
}

void SectionOrder::AddTrackPoint(std::string_view line) { main_.WriteLine(line); }

ScratchFile& SectionOrder::Finish() {
  // Needed even when no track came: it ends an open route block and sets the offsets used below.
  EnterTracks();
  if (!late_waypoints_ && !late_routes_) return main_;
  ScratchFile& out = assembled_.emplace(folder_, shown_name_, diag_, kind_);
  FileWriter& to = out.writer();
  main_.CopyRange(0, waypoints_end_, to);
  if (late_waypoints_) late_waypoints_->CopyRange(0, late_waypoints_->size(), to);
  if (route_block_open_ || late_routes_) {
    // main_'s part of the block begins with its "Route Data" line.
    if (route_block_open_) {
      main_.CopyRange(waypoints_end_, routes_end_, to);
    } else {
      // Every route came after a track, so main_ holds no "Route Data" line to copy.
      to.WriteLine(kRouteDataLine);
    }
    if (late_routes_) late_routes_->CopyRange(0, late_routes_->size(), to);
    to.WriteLine(kRouteEndLine);
  }
  // Starting at tracks_begin_ skips main_'s own end marker, which was just written after the late
  // routes.
  main_.CopyRange(tracks_begin_, main_.size(), to);
  // The pieces are not needed any more.
  late_waypoints_.reset();
  late_routes_.reset();
  return out;
}

}  // namespace wegplot::gpx
