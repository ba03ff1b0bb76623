// Coordinates for WEG.DAT: a GPX decimal-degrees text becomes hemisphere
// letter, degrees and minutes with D decimals, computed exactly on the
// decimal digits (no binary floating point in between).
//
//   ReadCoordinate(" 40.25 ", kLatitude, 3, c)   -> kValid; AppendCoordinate -> "N40 15.000"
//   ReadCoordinate("-75.5", kLongitude, 3, c)    -> "W075 30.000"
//   ReadCoordinate("10.99999999", kLatitude, 3)  -> "N11 00.000"  (carry into degrees)
//   ReadCoordinate("-0.0000001", kLatitude, 3)   -> "N00 00.000"  (no negative zero)
//   ReadCoordinate("1e5", ...) -> kNotADecimal     ReadCoordinate("90.5", kLatitude) -> kOutOfRange
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wegplot::gpx {

// The minutes' decimals that receivers write, and the range offered.
inline constexpr int kDefaultDecimals = 3;
inline constexpr int kMinDecimals = 3;
inline constexpr int kMaxDecimals = 6;

inline constexpr int kMaxLatitude = 90;
inline constexpr int kMaxLongitude = 180;

enum class CoordinateAxis { kLatitude, kLongitude };
enum class CoordinateCheck { kValid, kNotADecimal, kOutOfRange };

struct Coordinate {
  char hemisphere = 'N';  // N or S, E or W
  int degrees = 0;
  // The minutes in units of the last decimal: 15.000 at 3 decimals -> 15000.
  std::uint64_t minute_units = 0;
};

// Reads a decimal in GPX's form: blanks (space, TAB, CR, LF) around, an
// optional sign, digits with an optional point ("12", "12.5", ".5", "12."),
// no exponent. The magnitude may be at most 90 (latitude) or 180
// (longitude). The minutes are rounded half away from zero to `decimals`
// places (kMinDecimals..kMaxDecimals); a value that rounds to zero gets N
// or E. `out` is set only for kValid.
CoordinateCheck ReadCoordinate(std::string_view text, CoordinateAxis axis, int decimals,
                               Coordinate& out);

// The same text and the same check, the value as the nearest double to
// the decimal (as std::from_chars gives it, "-0" -> -0.0); `out` is set
// only for kValid. Texts of at most 19 digits are read in one pass with
// one division; longer ones by ReadCoordinate and std::from_chars.
//   ReadDegrees(" 47.1234567891 ", kLatitude, d) -> kValid, d == 47.1234567891
//   ReadDegrees("+.5", kLongitude, d) -> 0.5   ReadDegrees("180.01", kLongitude, d) -> kOutOfRange
CoordinateCheck ReadDegrees(std::string_view text, CoordinateAxis axis, double& out);
// The same by ReadCoordinate and std::from_chars alone: the reference.
CoordinateCheck ReadDegreesByReference(std::string_view text, CoordinateAxis axis, double& out);

// Appends "N40 15.000" (latitude: two degree digits) or "W075 30.000"
// (longitude: three), the minutes with two integer digits and `decimals`
// decimals.
void AppendCoordinate(std::string& line, const Coordinate& coordinate, CoordinateAxis axis,
                      int decimals);

// The longest text of a coordinate: "W180 59.999999".
inline constexpr std::size_t kMaxCoordinateText = 14;

// Writes the text AppendCoordinate appends at `out`, which has room for
// kMaxCoordinateText characters, and returns its end.
char* WriteCoordinate(char* out, const Coordinate& coordinate, CoordinateAxis axis, int decimals);

}  // namespace wegplot::gpx
