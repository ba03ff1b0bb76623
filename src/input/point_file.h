// The point file WEGPLOT.$$$ that carries the parsed records from pass 1 to
// pass 2: one comma-separated record a line, numbers in the free-format
// number form.
//
//   WriteTrackRecord(f, -12.575, -45.1)        -> "T,-12.575 ,-45.1 \r\n"
//   WriteWaypointRecord(f, 'W', 40.25, -75.5, "RIVER")
//                                              -> "W, 40.25 ,-75.5 ,RIVER\r\n"
//   WriteTitleRecord(f, "LAKE LOOP", 3.0f)     -> "Title,LAKE LOOP, 3 \r\n"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace wegplot {

inline constexpr const char* kPointFileName = "WEGPLOT.$$$";

void WriteTrackRecord(OutputFile& file, double latitude, double longitude);
// tag is 'W' (stand-alone waypoint) or 'R' (route waypoint).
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
void WriteWaypointRecord(OutputFile& file, char tag, double latitude, double longitude,
                         std::string_view name);
void WriteTitleRecord(OutputFile& file, std::string_view title, float route_number);

// True when `text` followed by `after` (the CR LF after a name, the comma
// after a title), read as one string field, ends exactly behind `after`,
// whatever the read gives back.
//   after CR LF: "RIVER", " LEAD", "\"Q\"", "A\n\rB" -> true
//                "A,B", "\"AB", "\"A\" B", "A\rB", "AB\n" -> false
//   after ",":   "AB\n" -> true (a LF inside an unquoted field is dropped)
bool ReadsBackInPlace(std::string_view text, std::string_view after);

enum class RecordKind { kTrack, kWaypoint, kTitle, kRouteWaypoint, kOther };

struct PointRecord {
  RecordKind kind = RecordKind::kOther;
  std::string tag;
  double latitude = 0;
  double longitude = 0;
  std::string name;   // W and R
  std::string title;  // Title
  std::int16_t route_number = 0;
};

// Reads the tag and, for the four known tags, the rest of the record. An
// unknown tag reads nothing more.
void ReadPointRecord(InputFile& file, PointRecord& record);

}  // namespace wegplot
