// Writing the point file WEGPLOT.$$$ (input/point_file.h): one record a
// line, read back by PointFileReader as it was written.
//
//   {kTrackPoint, -12.575, -45.1}             -> "T,-12.575 ,-45.1 \r\n"
//   {kRouteHeader, text "LAKE LOOP", 3}       -> "Title,LAKE LOOP, 3 \r\n"
#pragma once

#include <string>
#include <string_view>

#include "input/point_file.h"
#include "platform/buffered_output.h"

namespace wegplot {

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
void WritePointRecord(BufferedOutput& file, const PointRecord& record);
// The same bytes appended to `out`, for a writer that gathers records.
void AppendPointRecord(std::string& out, const PointRecord& record);

// True when `text` followed by `after` (the CR LF after a name, the comma
// after a title), read as one string field, ends exactly behind `after`,
// whatever the read gives back.
//   after CR LF: "RIVER", " LEAD", "\"Q\"", "A\n\rB" -> true
//                "A,B", "\"AB", "\"A\" B", "A\rB", "AB\n" -> false
//   after ",":   "AB\n" -> true (a LF inside an unquoted field is dropped)
bool ReadsBackInPlace(std::string_view text, std::string_view after);

}  // namespace wegplot
