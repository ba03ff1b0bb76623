// The lines gpx2weg writes into WEG.DAT, each without its CR LF. They are
// laid out so that wegplot's pass 1 reads every field back: the name in
// columns 4 to 9, a blank in column 10, the latitude from column 11, and a
// non-empty rest after the blank that ends the longitude minutes.
//
//   AppendWaypointLine(l, "RIVER", lat, lon, 3, "river crossing")
//       -> "W  RIVER  N40 15.000 W075 30.000 river crossing"
//   AppendTrackLine(l, lat, lon, 3, "")  -> "T  N36 12.000 W115 18.000 -"
//   AppendRouteHeaderLine(l, 5, "LAKE")  -> "R  05 LAKE"
//   AppendRouteHeaderLine(l, 7, "")      -> "R  07 ________________"
//   PointRest({"2026-06-14T08:00:00Z", "1234.5", "Lake Tahoe", "", ""}, rest)
//       -> "2026-06-14 08:00:00 ele 1234.5 Lake Tahoe"
#pragma once

#include <string>
#include <string_view>

#include "gpx/coordinate_text.h"

namespace wegplot::gpx {

inline constexpr std::string_view kRouteDataLine = "Route Data";
inline constexpr std::string_view kRouteEndLine = "E  END OF ROUTES";
// The title pass 1 shows as "<No Title>".
inline constexpr std::string_view kNoTitle = "________________";
// The rest of a point line when the GPX has nothing to put there.
inline constexpr std::string_view kEmptyRest = "-";
// Route numbers with three digits still leave the title at column 7.
inline constexpr int kMaxRouteNumber = 999;

// The ASCII texts of one point that go into the rest of its line.
struct RestTexts {
  std::string_view time;  // xsd:dateTime as in the GPX
  std::string_view elevation;
  std::string_view name;  // the whole name, not cut
  std::string_view description;
  std::string_view comment;
};

// The rest of a point line: time ("T" between date and time a blank, a
// final "Z" dropped), "ele" and the elevation, the name, the description
// and the comment (each left out when it repeats a text before it), each
// trimmed, joined by single blanks; "-" when all are empty.
void PointRest(const RestTexts& texts, std::string& rest);

// Each replaces `line`. `name` is at most six characters; `rest` is cut so
// that the line stays within the longest line pass 1 reads, and "-" stands
// for an empty one.
void AppendWaypointLine(std::string& line, std::string_view name, const Coordinate& latitude,
                        const Coordinate& longitude, int decimals, std::string_view rest);
void AppendTrackLine(std::string& line, const Coordinate& latitude, const Coordinate& longitude,
                     int decimals, std::string_view rest);
// number 1..kMaxRouteNumber, at least two digits; an empty or blank title
// gets kNoTitle.
void AppendRouteHeaderLine(std::string& line, int number, std::string_view title);
// A comment line of `prefix` and `text`, cut to the longest line; the
// prefix must not begin a record.
void AppendCommentLine(std::string& line, std::string_view prefix, std::string_view text);

}  // namespace wegplot::gpx
