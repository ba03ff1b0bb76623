#include "input/point_file.h"

#include "textio/read_number.h"

namespace wegplot {

namespace {

using namespace point_syntax;

// Where the characters of a field that starts at `at` end: at the first
// byte from the blank down or the comma, every one of which ends or may end
// a field, or at the end of span.  ("-45.1 ,x", 0) -> 5;  ("ABC", 0) -> 3
std::size_t FieldCharactersEnd(std::string_view span, std::size_t at) {
  while (at < span.size() && static_cast<unsigned char>(span[at]) > ' ' && span[at] != kSeparator) {
    ++at;
  }
  return at;
}

// A number field of the shape this program writes, at `at` in `span`:
// blanks, the number's characters, its blank, blanks, then `separator`.
// Gives the characters and moves `at` past the separator; false, leaving
// `at` alone, for any other shape (the field rules then decide).
//   (" -45.1 ,x", ',') -> "-45.1", at "x"      ("1\t ,", ',') -> false
bool TakeNumberField(std::string_view span, std::size_t& at, char separator,
                     std::string_view& number) {
  std::size_t next = at;
  while (next < span.size() && span[next] == ' ') ++next;
  const std::size_t first = next;
  next = FieldCharactersEnd(span, next);
  if (next == first || next == span.size() || span[next] != ' ') return false;
  number = span.substr(first, next - first);
  while (next < span.size() && span[next] == ' ') ++next;
  if (next == span.size() || span[next] != separator) return false;
  at = next + 1;
  return true;
}

}  // namespace

bool PointFileReader::TakeTrackPoint(std::string_view& latitude, std::string_view& longitude) {
  const std::string_view span = file_.Available();
  if (span.size() < 2 || span[0] != kTrackPointTag || span[1] != kSeparator) return false;
  std::size_t at = 2;
  if (!TakeNumberField(span, at, kSeparator, latitude) ||
      !TakeNumberField(span, at, kLineEnd[0], longitude) || at == span.size() ||
      span[at] != kLineEnd[1]) {
    return false;
  }
  file_.Consume(at + 1);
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
  } else {
    record_.text = tag_;
  }
  return record_;
}

}  // namespace wegplot
