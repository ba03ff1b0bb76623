// The settings, read once from the command tail before any file is opened.
//
//   PrepareCommandTail("  units=km scale=500")  -> "UNITS=KM SCALE=500"
//   FindParameter("UNITS=KM,SCALE=5", "SCALE=") -> {"5", true}
//   FindParameter("LINE=ON LINE=OFF", "LINE=")  -> {"ON", true}
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"

namespace wegplot {

inline constexpr double kMinScaleDenominator = 0.1;
inline constexpr double kMaxScaleDenominator = 1000000.0;

struct Settings {
  std::string units_code = "SM";
  std::string units_name = "Statute Miles";
  double scale_denominator = 1.0;
  std::string plot_mode = "POINT";
  bool connect_lines = true;
};

// Leading blanks dropped, cut at the first CR or NUL, a-z to capitals.
std::string PrepareCommandTail(std::string_view raw);

struct ParameterValue {
  std::string value;
  bool found = false;
};
// The first occurrence of keyword (with its "="), anywhere in the tail; the
// value runs to the next blank.
ParameterValue FindParameter(std::string_view command_tail, std::string_view keyword);

enum class ParametersResult { kRead, kScaleRangeError };
// Reads UNITS=, SCALE=, PLOTMODE= and LINE= from the prepared tail into
// settings. A scale outside 0.1..1,000,000 shows the scale range error on the
// console and gives kScaleRangeError: the run then ends with status 0. A
// scale beyond the range of a double raises Failure{6}.
ParametersResult ReadParameters(std::string_view command_tail, Settings& settings,
                                Console& console);

}  // namespace wegplot
