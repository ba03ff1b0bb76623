#include "input/gpx_point_records.h"

#include <cassert>
#include <charconv>
#include <cmath>

#include "platform/failure.h"

namespace wegplot {

namespace {

using namespace gpx_point_syntax;
using point_syntax::kLineEnd;
using point_syntax::kSeparator;

// The longest shortest text of a double: "-2.2250738585072014e-308".
constexpr std::size_t kMaxDoubleText = 32;
// The longest field of numbers or a length this reader takes.
constexpr std::size_t kMaxNumberField = 64;

void AppendNumber(std::string& out, double value) {
  char text[kMaxDoubleText];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  assert(error == std::errc());
  out.append(text, end);
}

// A Ctrl-Z would end the point file's data where it stands.
void AppendText(std::string& out, std::string_view text) {
  assert(text.find(static_cast<char>(kCtrlZ)) == std::string_view::npos);
  out += std::to_string(text.size());
  out += kLengthEnd;
  out += text;
}

void AppendPosition(std::string& out, std::string_view tag, const PointRecord& record) {
  out += tag;
  out += kSeparator;
  AppendNumber(out, record.latitude);
  out += kSeparator;
  AppendNumber(out, record.longitude);
  out += kSeparator;
  if (record.has_elevation) AppendNumber(out, record.elevation);
}

// The bytes up to the next comma (consumed) or line end (consumed).
//   "47.5,8.5\r\n" -> "47.5", then "8.5" at the line end
std::string_view ReadField(BufferedInput& file, std::string& field, bool& at_line_end) {
  field.clear();
  for (;;) {
    const int c = file.Get();
    if (c == kEndOfData) Raise(kInputPastEndOfFile);
    if (c == kSeparator) {
      at_line_end = false;
      return field;
    }
    if (c == kLineEnd[0]) {
      if (file.Get() != kLineEnd[1]) Raise(kIllegalFunctionCall);
      at_line_end = true;
      return field;
    }
    if (field.size() == kMaxNumberField) Raise(kIllegalFunctionCall);
    field.push_back(static_cast<char>(c));
  }
}

template <typename Number>
Number ParseField(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    Raise(kIllegalFunctionCall);
  }
  return value;
}

// A field that must end with a comma (`last` false) or with the line end.
std::string_view ReadFieldEnding(BufferedInput& file, std::string& field, bool last) {
  bool at_line_end = false;
  ReadField(file, field, at_line_end);
  if (at_line_end != last) Raise(kIllegalFunctionCall);
  return field;
}

void ReadPosition(BufferedInput& file, PointRecord& record, std::string& field, bool last) {
  record.latitude = ParseField<double>(ReadFieldEnding(file, field, false));
  record.longitude = ParseField<double>(ReadFieldEnding(file, field, false));
  const std::string_view elevation = ReadFieldEnding(file, field, last);
  record.has_elevation = !elevation.empty();
  if (record.has_elevation) record.elevation = ParseField<double>(elevation);
}

// "<length>:<bytes>" and the line end.
void ReadText(BufferedInput& file, std::string& field, std::string& text) {
  field.clear();
  for (int c; (c = file.Get()) != kLengthEnd;) {
    if (c == kEndOfData) Raise(kInputPastEndOfFile);
    if (field.size() == kMaxNumberField) Raise(kIllegalFunctionCall);
    field.push_back(static_cast<char>(c));
  }
  const auto length = ParseField<std::size_t>(field);
  if (length > kMaxGpxRecordText) Raise(kIllegalFunctionCall);
  text.clear();
  while (text.size() < length) {
    const std::string_view bytes = file.Available();
    if (bytes.empty()) Raise(kInputPastEndOfFile);
    const std::size_t take = std::min(bytes.size(), length - text.size());
    text.append(bytes.substr(0, take));
    file.Consume(take);
  }
  for (char end : kLineEnd) {
    const int c = file.Get();
    if (c == kEndOfData) Raise(kInputPastEndOfFile);
    if (c != end) Raise(kIllegalFunctionCall);
  }
}

}  // namespace

void AppendGpxPointRecord(std::string& out, const PointRecord& record) {
  assert(record.gpx);
  switch (record.kind) {
    case RecordKind::kTrackPoint:
      AppendPosition(out, kTrackPointTag, record);
      break;
    case RecordKind::kWaypoint:
    case RecordKind::kRouteWaypoint:
      AppendPosition(out, record.kind == RecordKind::kWaypoint ? kWaypointTag : kRouteWaypointTag,
                     record);
      out += kSeparator;
      AppendText(out, record.text);
      break;
    case RecordKind::kRouteHeader:
      out += kRouteHeaderTag;
      out += kSeparator;
      out += std::to_string(static_cast<long long>(record.route_number));
      out += kSeparator;
      AppendText(out, record.text);
      break;
    case RecordKind::kRunStart:
      out += kRunStartTag;
      out += kSeparator;
      AppendText(out, record.text);
      break;
    case RecordKind::kUnknown: return;
  }
  out += kLineEnd;
}

bool ReadGpxPointRecord(BufferedInput& file, std::string_view tag, PointRecord& record,
                        std::string& text) {
  if (tag.size() != kTrackPointTag.size() || tag[0] != kTrackPointTag[0]) return false;
  std::string field;
  record = PointRecord{};
  record.gpx = true;
  if (tag == kTrackPointTag) {
    record.kind = RecordKind::kTrackPoint;
    ReadPosition(file, record, field, true);
    return true;
  }
  if (tag == kWaypointTag || tag == kRouteWaypointTag) {
    record.kind = tag == kWaypointTag ? RecordKind::kWaypoint : RecordKind::kRouteWaypoint;
    ReadPosition(file, record, field, false);
  } else if (tag == kRouteHeaderTag) {
    record.kind = RecordKind::kRouteHeader;
    record.route_number =
        static_cast<float>(ParseField<long long>(ReadFieldEnding(file, field, false)));
  } else if (tag == kRunStartTag) {
    record.kind = RecordKind::kRunStart;
  } else {
    record = PointRecord{};
    return false;
  }
  ReadText(file, field, text);
  record.text = text;
  return true;
}

}  // namespace wegplot
