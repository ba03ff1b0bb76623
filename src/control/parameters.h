// The settings, read once from the command tail before any file is opened.
//
//   PrepareCommandTail("  units=km scale=500")  -> "UNITS=KM SCALE=500"
//   FindParameter("UNITS=KM,SCALE=5", "SCALE=") -> {"5", true}
//   FindParameter("LINE=ON LINE=OFF", "LINE=")  -> {"ON", true}
//   ReadParameters("UNITS=NM PLOTMODE=CROSS")   -> Nautical Miles, 1:1,
//                                                  crosses joined by lines
//   ReadParameters("SCALE=0")                   -> a scale range error "0"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wegplot {

inline constexpr double kMinScaleDenominator = 0.1;
inline constexpr double kMaxScaleDenominator = 1000000.0;

// A distance unit: the value of UNITS=, the name the screen shows and the
// factor that turns kilometres into the unit.
struct DistanceUnit {
  std::string_view keyword;
  std::string_view name;
  double factor_per_km;
};

// The four units. The factors are exactly these decimals (0.53961, not
// 1/1.852); the kilometre's 1 leaves the radii as they are.
inline constexpr DistanceUnit kDistanceUnits[] = {
    {"KM", "Kilometers", 1.0},
    {"NM", "Nautical Miles", 0.53961},
    {"FT", "Feet", 3280.8},
    {"SM", "Statute Miles", 0.62137},
};
// The unit when UNITS= names none of the others.
inline constexpr const DistanceUnit& kStatuteMiles = kDistanceUnits[3];

// How track points are marked: the value of PLOTMODE=, which the screen
// shows as it is.
enum class TrackMark { kPoint, kCircle, kCross };
// "POINT", "CIRCLE", "CROSS".
std::string_view TrackMarkKeyword(TrackMark mark);

struct Settings {
  const DistanceUnit* units = &kStatuteMiles;
  double scale_denominator = 1.0;
  // SCALE= was given: with --crs the plot scale that sizes the symbols.
  bool scale_given = false;
  TrackMark track_mark = TrackMark::kPoint;
  bool connect_lines = true;
  // --crs as given ("utm", "EPSG:2056"); empty: the plane drawing.
  std::string crs;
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

// A SCALE= value outside 0.1..1,000,000: the value text as the tail gives it.
struct ScaleRangeError {
  std::string value;
};

// Reads UNITS=, SCALE=, PLOTMODE= and LINE= from the prepared tail into
// settings, in that order. A scale out of range stops the reading there and
// is given back for the screen to show; a scale beyond the range of a
// double raises Failure{6}.
std::optional<ScaleRangeError> ReadParameters(std::string_view command_tail, Settings& settings);

}  // namespace wegplot
