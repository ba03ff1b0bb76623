// The point file WEGPLOT.$$$ that carries the parsed records from pass 1 to
// pass 2: one comma-separated record a line, numbers in the free-format
// number form. One struct serves the parsers, the writing
// (input/point_file_writer.h) and the reading, which is here.
//
//   {kTrackPoint, -12.575, -45.1}             -> "T,-12.575 ,-45.1 \r\n"
//   {kWaypoint, 40.25, -75.5, "RIVER"}        -> "W, 40.25 ,-75.5 ,RIVER\r\n"
//   {kRouteWaypoint, 40.25, -75.5, "RIVER"}   -> "R, 40.25 ,-75.5 ,RIVER\r\n"
//   {kRouteHeader, text "LAKE LOOP", 3}       -> "Title,LAKE LOOP, 3 \r\n"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/buffered_input.h"
#include "textio/field_input.h"

namespace wegplot {

inline constexpr const char* kPointFileName = "WEGPLOT.$$$";

// The marks of the records, for the writing and the reading alike.
namespace point_syntax {
// The tags: one letter for the three records that carry a position.
inline constexpr char kTrackPointTag = 'T';
inline constexpr char kWaypointTag = 'W';
inline constexpr char kRouteWaypointTag = 'R';
inline constexpr std::string_view kRouteHeaderTag = "Title";

inline constexpr char kSeparator = ',';
inline constexpr std::string_view kLineEnd = "\r\n";
}  // namespace point_syntax

// By tag: T, W, Title, R; kUnknown is any other tag met when reading. A
// GPX input has records of its own (input/gpx_point_records.h) of the same
// kinds, and kRunStart, the start of a track segment or a route.
enum class RecordKind : std::uint8_t {
  kTrackPoint, kWaypoint, kRouteHeader, kRouteWaypoint, kRunStart, kUnknown
};

struct PointRecord {
  RecordKind kind = RecordKind::kUnknown;
  // Signed decimal degrees: track points, waypoints, route waypoints.
  double latitude = 0;
  double longitude = 0;
  // The name of a waypoint or route waypoint, the title of a route header;
  // the tag itself of an unknown record. Points into the line it was cut
  // from, or into the reader that read it.
  std::string_view text;
  // Route headers: a single as the header gives it; read back from the
  // point file, the whole 16-bit number the numeric field rules make of it.
  float route_number = 0;
  // A record of a GPX input: exact positions, whole names, an elevation
  // when its point has one; kRunStart's text is the layer of its segment.
  bool gpx = false;
  bool has_elevation = false;
  double elevation = 0;  // metres
};

// Reads the records of an open point file in order, by the field rules.
//   "X,junk\r\nT, 1 , 2 \r\n" -> {kUnknown "X"}, {kUnknown "junk"},
//                                {kTrackPoint 1, 2}, then AtEnd()
class PointFileReader {
 public:
  explicit PointFileReader(BufferedInput& file) : file_(file) {}

  // Reads the tag and, for the four known tags, the rest of the record; an
  // unknown tag reads nothing more. The record is valid until the next Read.
  // A track point as this program writes it is taken whole (TakeTrackPoint)
  // and its texts read by ReadNumber; anything else goes to ReadByRules.
  const PointRecord& Read();
  // The same by the field rules alone: the one definition of what a record
  // reads as, and the reference Read is checked against. Both give the same
  // records and fail alike.
  const PointRecord& ReadByRules();
  // True when no record is left (the end-of-file test of the field rules).
  bool AtEnd() { return AtEndOfFile(file_); }
  // True when the read buffer holds no byte more: the next read refills it,
  // and the texts TakeTrackPoint gave are gone.
  bool BufferUsedUp() const { return file_.Buffered().empty(); }
  // A track point of the shape this program writes, "T,<number> ,<number>
  // \r\n", whole among the first kClassifiedBytes bytes of the read buffer
  // (platform/byte_scan.h), taken whole: its two number texts as they stand
  // there, the longitude behind the latitude (valid until the next read),
  // which ReadNumber reads to the values the field rules give, failures
  // alike. False, nothing consumed, for any other record, and for one with
  // fewer bytes buffered: the field rules then read it.
  //   "T, 36.5 ,-115 \r\nW,..." -> "36.5", "-115", the file at "W,..."
  bool TakeTrackPoint(std::string_view& latitude, std::string_view& longitude);

 private:
  BufferedInput& file_;
  std::string tag_;   // reused from record to record
  std::string text_;
  std::string number_;  // a number field's characters
  PointRecord record_;
};

}  // namespace wegplot
