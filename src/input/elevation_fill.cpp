/*
 * Notes the first elevation of runs that begin without one, so a second walk over the same runs
 * can start from it.
 */
#include "input/elevation_fill.h"

#include <cassert>

namespace wegplot {

void LeadingElevations::StartRun() {
  ++run_;
  first_point_ = true;
  waiting_ = false;
}

void LeadingElevations::Point(const std::optional<double>& elevation) {
  assert(run_ > 0);
  if (first_point_) {
    first_point_ = false;
    waiting_ = !elevation;
  } else if (waiting_ && elevation) {
    notes_.push_back({run_, *elevation});
    waiting_ = false;
  }
}

void ElevationFill::StartRun() {
  ++run_;
  carried_ = 0;
  // Notes ascend by run, so one cursor suffices; a run without a note starts at 0.
  if (next_ < notes_.size() && notes_[next_].run == run_) carried_ = notes_[next_++].elevation;
}

}  // namespace wegplot
