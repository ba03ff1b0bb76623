// The point file WEGPLOT.$$$ that carries the parsed records from pass 1 to
// pass 2: one comma-separated record a line, numbers in the free-format
// number form. One struct serves the parsers, the writing and the reading.
//
//   {kTrackPoint, -12.575, -45.1}             -> "T,-12.575 ,-45.1 \r\n"
//   {kWaypoint, 40.25, -75.5, "RIVER"}        -> "W, 40.25 ,-75.5 ,RIVER\r\n"
//   {kRouteWaypoint, 40.25, -75.5, "RIVER"}   -> "R, 40.25 ,-75.5 ,RIVER\r\n"
//   {kRouteHeader, text "LAKE LOOP", 3}       -> "Title,LAKE LOOP, 3 \r\n"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "textio/field_input.h"

namespace wegplot {

inline constexpr const char* kPointFileName = "WEGPLOT.$$$";

// By tag: T, W, Title, R; kUnknown is any other tag met when reading.
enum class RecordKind { kTrackPoint, kWaypoint, kRouteHeader, kRouteWaypoint, kUnknown };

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
};

// Appends the record, one line (nothing for kUnknown).
//
// A name or title is written as it is unless reading it back as a string
// field would not end exactly where it ends: the read would cut the record,
// join the next one, or leave part of the text to be read as a further
// field. Such a text is written between double quotes, each double quote
// inside it turned into an apostrophe, so that no record is lost. A text
// that reads back in its place but differently is written as it is
// (texts shown as they stand, <sp> is a blank; what the reader gives back):
//   RIVER -> RIVER         <sp>LEAD -> <sp>LEAD (LEAD)    "Q" -> "Q" (Q)
//   A,B -> "A,B"           "X -> "'X"                     "A"<sp>B -> "'A'<sp>B"
// Names and titles come from reads, so they hold no NUL and no Ctrl-Z.
void WritePointRecord(OutputFile& file, const PointRecord& record);
// The same bytes appended to `out`, for a writer that gathers records.
void AppendPointRecord(std::string& out, const PointRecord& record);

// True when `text` followed by `after` (the CR LF after a name, the comma
// after a title), read as one string field, ends exactly behind `after`,
// whatever the read gives back.
//   after CR LF: "RIVER", " LEAD", "\"Q\"", "A\n\rB" -> true
//                "A,B", "\"AB", "\"A\" B", "A\rB", "AB\n" -> false
//   after ",":   "AB\n" -> true (a LF inside an unquoted field is dropped)
bool ReadsBackInPlace(std::string_view text, std::string_view after);

// Reads the records of an open point file in order, by the field rules.
//   "X,junk\r\nT, 1 , 2 \r\n" -> {kUnknown "X"}, {kUnknown "junk"},
//                                {kTrackPoint 1, 2}, then AtEnd()
class PointFileReader {
 public:
  explicit PointFileReader(InputFile& file) : file_(file) {}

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
  // A track point of the shape this program writes, "T,<number> ,<number>
  // \r\n" whole in the read buffer, taken whole: its two number texts as
  // they stand (valid until the next read), which ReadNumber reads to the
  // values the field rules give, failures alike. False, nothing consumed,
  // for any other record.
  //   "T, 36.5 ,-115 \r\nW,..." -> "36.5", "-115", the file at "W,..."
  bool TakeTrackPoint(std::string_view& latitude, std::string_view& longitude);

 private:
  InputFile& file_;
  std::string tag_;   // reused from record to record
  std::string text_;
  std::string number_;  // a number field's characters
  PointRecord record_;
};

}  // namespace wegplot
