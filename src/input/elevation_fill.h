// The elevation of every point of a run (a track segment, a route): its
// own, else that of the nearest earlier point of its run that has one, else
// that of the nearest later one, else 0. Pass 1 notes, for each run that
// begins with points without one, the first elevation it has (the only
// look ahead the rule needs); pass 2 fills from those notes as it streams,
// so memory grows with such runs alone, never with points.
//
//   run 1: -, -, 5, -, 7, -   -> 5, 5, 5, 5, 7, 7
//   run 2: -, -               -> 0, 0
//   run 3: 3, -               -> 3, 3
//   LeadingElevations notes {run 1, 5} only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace wegplot {

struct LeadingElevation {
  std::uint64_t run = 0;  // from 1, in file order
  double elevation = 0;
};

// Pass 1: told of each run and each of its points in file order.
class LeadingElevations {
 public:
  void StartRun();
  void Point(const std::optional<double>& elevation);
  const std::vector<LeadingElevation>& Notes() const { return notes_; }

 private:
  std::uint64_t run_ = 0;
  bool first_point_ = false;
  bool waiting_ = false;  // the run began without an elevation, none seen yet
  std::vector<LeadingElevation> notes_;
};

// Pass 2: the same runs and points in the same order.
class ElevationFill {
 public:
  explicit ElevationFill(const std::vector<LeadingElevation>& notes) : notes_(notes) {}
  void StartRun();
  double Point(const std::optional<double>& elevation) {
    return Point(elevation.has_value(), elevation.value_or(0));
  }
  double Point(bool has_elevation, double elevation) {
    if (has_elevation) carried_ = elevation;
    return carried_;
  }

 private:
  const std::vector<LeadingElevation>& notes_;
  std::size_t next_ = 0;
  std::uint64_t run_ = 0;
  double carried_ = 0;
};

}  // namespace wegplot
