#include "input/point_file.h"

#include <bit>
#include <cassert>
#include <cstdint>

#include "input/gpx_point_records.h"
#include "platform/byte_scan.h"
#include "textio/read_number.h"

namespace wegplot {

namespace {

using namespace point_syntax;

enum class Shape { kTaken, kOther, kUndecided };

// The bits from `first` up to but not including `end` (at most 63).
std::uint64_t BitsBetween(int first, int end) {
  return ((std::uint64_t{1} << end) - 1) & ~((std::uint64_t{1} << first) - 1);
}

// A number field's characters among [first, end) of the classified bytes,
// whose only blanks are spaces and which hold no comma: one run of
// characters with at least one space behind it.  "  -45.1 " as [0, 8) -> "-45.1"
bool NumberFieldBetween(const ByteClasses& classes, int first, int end, std::string_view span,
                        std::string_view& number) {
  const std::uint64_t characters = ~classes.blanks & BitsBetween(first, end);
  if (characters == 0) return false;
  const int low = std::countr_zero(characters);
  const std::uint64_t run = characters >> low;
  const int length = std::countr_one(run);
  if ((run >> length) != 0 || low + length >= end) return false;
  number = span.substr(static_cast<std::size_t>(low), static_cast<std::size_t>(length));
  return true;
}

// A track point of the shape this program writes, decided from the classes
// of the first kClassifiedBytes bytes of a record that opens with the tag
// and its comma: blanks, the latitude's characters, its blank, blanks, the
// comma, the same for the longitude, then the line end. Both fields are
// taken, and `at` set behind the line end, only for that shape; kOther for
// any other; kUndecided when the line end is not among the bytes
// classified (a record that long is left to the field rules).
Shape TakeTrackPointByClasses(std::string_view span, std::string_view& latitude,
                              std::string_view& longitude, std::size_t& at) {
  assert(span.size() >= kClassifiedBytes);
  const ByteClasses classes = ClassifyBytes(span.data());
  constexpr int kFieldsStart = 2;
  const std::uint64_t controls = classes.blanks & ~classes.spaces;
  if (controls == 0) return Shape::kUndecided;
  // The first blank that is no space must be the line end: the bytewise
  // reading stops at it in any case.
  const int line_end = std::countr_zero(controls);
  if (line_end + 1 >= static_cast<int>(kClassifiedBytes)) return Shape::kUndecided;
  if (span[line_end] != kLineEnd[0] || span[line_end + 1] != kLineEnd[1]) return Shape::kOther;
  const std::uint64_t commas = classes.commas & BitsBetween(kFieldsStart, line_end);
  // Exactly one comma: a power of two.
  if (commas == 0 || (commas & (commas - 1)) != 0) return Shape::kOther;
  const int comma = std::countr_zero(commas);
  if (!NumberFieldBetween(classes, kFieldsStart, comma, span, latitude) ||
      !NumberFieldBetween(classes, comma + 1, line_end, span, longitude)) {
    return Shape::kOther;
  }
  at = static_cast<std::size_t>(line_end) + kLineEnd.size();
  return Shape::kTaken;
}

}  // namespace

bool PointFileReader::TakeTrackPoint(std::string_view& latitude, std::string_view& longitude) {
  const std::string_view span = file_.Available();
  if (span.size() < 2 || span[0] != kTrackPointTag || span[1] != kSeparator) return false;
  // A record too near the end of the bytes read, or too long to decide, is
  // left to the field rules: one reading here, the rules the other.
  if (span.size() < kClassifiedBytes) return false;
  std::size_t at = 2;
  if (TakeTrackPointByClasses(span, latitude, longitude, at) != Shape::kTaken) return false;
  file_.Consume(at);
  return true;
}

const PointRecord& PointFileReader::Read() {
  std::string_view latitude;
  std::string_view longitude;
  if (!TakeTrackPoint(latitude, longitude)) return ReadByRules();
  record_ = PointRecord{};
  record_.kind = RecordKind::kTrackPoint;
  record_.latitude = ReadNumber(latitude);
  record_.longitude = ReadNumber(longitude);
  return record_;
}

const PointRecord& PointFileReader::ReadByRules() {
  // A GPX's records are read by their own rules, not the field rules.
  if (TakeGpxPointRecord(file_, record_, text_, number_)) return record_;
  ReadStringField(file_, tag_);
  record_ = PointRecord{};
  if (tag_.size() == 1 && tag_[0] == kTrackPointTag) {
    record_.kind = RecordKind::kTrackPoint;
    ReadNumberField(file_, record_.latitude, number_);
    ReadNumberField(file_, record_.longitude, number_);
  } else if (tag_.size() == 1 && (tag_[0] == kWaypointTag || tag_[0] == kRouteWaypointTag)) {
    record_.kind = tag_[0] == kWaypointTag ? RecordKind::kWaypoint : RecordKind::kRouteWaypoint;
    ReadNumberField(file_, record_.latitude, number_);
    ReadNumberField(file_, record_.longitude, number_);
    ReadStringField(file_, text_);
    record_.text = text_;
  } else if (tag_ == kRouteHeaderTag) {
    record_.kind = RecordKind::kRouteHeader;
    ReadStringField(file_, text_);
    record_.text = text_;
    std::int16_t route_number = 0;
    ReadNumberField(file_, route_number, number_);
    record_.route_number = route_number;
  } else if (!ReadGpxPointRecord(file_, tag_, record_, text_, number_)) {
    record_.text = tag_;
  }
  return record_;
}

}  // namespace wegplot
