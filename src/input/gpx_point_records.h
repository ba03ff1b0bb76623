// The point file's records of a GPX input. A position is the GPX's own
// number parsed once to a double; the record holds that double's bits as 16
// hex digits, so pass 2 draws the very value pass 1 parsed, with no decimal
// parse between. The elevation field is empty when the point has none.
// Names and titles are whole, of any bytes but a Ctrl-Z, after their length.
//
//   {kTrackPoint, 47.5, 8.5, elevation 512.25}
//       -> "GT,4047c00000000000,4021000000000000,4080020000000000\r\n"
//   {kTrackPoint, 47.5, 8.5, no elevation}   -> "GT,4047c00000000000,4021000000000000,\r\n"
//   {kWaypoint, 40.25, -75.5, no elevation, "A, \"B\""}
//       -> "GW,4044200000000000,c052e00000000000,,6:A, \"B\"\r\n"
//   {kRouteWaypoint, ...}                    -> "GR,..." as GW
//   {kRouteHeader, "Loop", route number 5}   -> "GH,5,4:Loop\r\n"
//   {kRunStart, "TRACK-DAY_1"}              -> "GS,11:TRACK-DAY_1\r\n"
#pragma once

#include <string>
#include <string_view>

#include "input/point_file.h"
#include "platform/buffered_input.h"

namespace wegplot {

namespace gpx_point_syntax {
inline constexpr std::string_view kTrackPointTag = "GT";
inline constexpr std::string_view kWaypointTag = "GW";
inline constexpr std::string_view kRouteWaypointTag = "GR";
inline constexpr std::string_view kRouteHeaderTag = "GH";
inline constexpr std::string_view kRunStartTag = "GS";
inline constexpr char kLengthEnd = ':';
}  // namespace gpx_point_syntax

// The longest name or title a record holds; longer ones are refused when
// read (a record this program never writes).
inline constexpr std::size_t kMaxGpxRecordText = 16 * 1024 * 1024;

// Appends the record of a GPX input (record.gpx), one line. Its text holds
// no Ctrl-Z, which would end the file's data.
void AppendGpxPointRecord(std::string& out, const PointRecord& record);

// The rest of a record whose tag has been read (with the comma behind it),
// into `record` with its text in `text` (`field`: room for the fields);
// false, nothing read, when `tag` is none of the GPX tags. A record cut
// short fails with 62, one that is not of this shape with 5.
bool ReadGpxPointRecord(BufferedInput& file, std::string_view tag, PointRecord& record,
                        std::string& text, std::string& field);
// The same with its tag, when the read buffer holds the tag and its comma;
// false, nothing read, for any other record (or a tag cut by the buffer's
// end: the field rules then read it, and ReadGpxPointRecord the rest).
bool TakeGpxPointRecord(BufferedInput& file, PointRecord& record, std::string& text,
                        std::string& field);

}  // namespace wegplot
