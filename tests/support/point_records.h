// Point records for the tests of the point file's writing and reading: the
// records made by hand, a file written by the real writer, and every record
// of a file read back by the real reader.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "input/point_file.h"
#include "input/point_file_writer.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "support/scratch_dir.h"

namespace wegplot::testing {

// The bytes that `write` left in a new point file.
inline std::string Written(const std::function<void(OutputFile&)>& write) {
  {
    OutputFile file(kPointFileName);
    write(file);
    file.Close();
  }
  return ReadFile(kPointFileName);
}

// A record read back, its text kept past the next read.
struct ReadRecord {
  RecordKind kind;
  double latitude;
  double longitude;
  std::string text;
  float route_number;
};

inline std::vector<ReadRecord> ReadAllRecords() {
  InputFile file(kPointFileName);
  PointFileReader reader(file);
  std::vector<ReadRecord> records;
  do {
    const PointRecord& r = reader.Read();
    records.push_back({r.kind, r.latitude, r.longitude, std::string(r.text), r.route_number});
  } while (!reader.AtEnd());
  return records;
}

inline PointRecord Track(double latitude, double longitude) {
  PointRecord record;
  record.kind = RecordKind::kTrackPoint;
  record.latitude = latitude;
  record.longitude = longitude;
  return record;
}

inline PointRecord Named(RecordKind kind, double latitude, double longitude, std::string_view name) {
  PointRecord record = Track(latitude, longitude);
  record.kind = kind;
  record.text = name;
  return record;
}

inline PointRecord Header(std::string_view title, float route_number) {
  PointRecord record;
  record.kind = RecordKind::kRouteHeader;
  record.text = title;
  record.route_number = route_number;
  return record;
}

}  // namespace wegplot::testing
