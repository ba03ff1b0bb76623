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
void WriteWaypointRecord(OutputFile& file, char tag, double latitude, double longitude,
                         std::string_view name);
void WriteTitleRecord(OutputFile& file, std::string_view title, float route_number);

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
