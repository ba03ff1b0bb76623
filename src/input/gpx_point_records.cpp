/*
 * Writes point records of GPX input as lines of the point file and reads them back, numbers as raw
 * bits and texts behind their length. Reading has two paths: TakeGpxPointRecord decodes a track
 * point in place when the whole line is in the read buffer, and everything else goes to
 * ReadGpxPointRecord, which works field by field and across buffer refills. Both must accept the
 * layout AppendGpxPointRecord writes, so a change to one shape touches all three. The caller's
 * field and text strings are cleared and refilled on each use.
 */
#include "input/gpx_point_records.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/byte_scan.h"
#include "platform/failure.h"

namespace wegplot {

namespace {

using namespace gpx_point_syntax;
using point_syntax::kLineEnd;
using point_syntax::kSeparator;

// A double as the 16 hex digits of its bits: the very value, read back
// without a parse of decimals.  47.5 -> "4047c00000000000"
constexpr std::size_t kBitsDigits = 16;
// The longest field of numbers or a length this reader takes.
constexpr std::size_t kMaxNumberField = 64;

// Writes the high half first, so the digits read from the most significant down: 8.5 has the bits
// 0x4021000000000000 and gives "40210000", then "00000000".
void AppendNumber(std::string& out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t words[] = {EightHexDigits(static_cast<std::uint32_t>(bits >> 32)),
                                 EightHexDigits(static_cast<std::uint32_t>(bits))};
  static_assert(sizeof words == kBitsDigits);
  out.append(reinterpret_cast<const char*>(words), kBitsDigits);
}

// The double of 16 hex digits; anything else fails with 5.
double ParseBits(std::string_view text) {
  // This test must come before the memcpy, which reads 16 bytes whatever the length of the text.
  if (text.size() != kBitsDigits) Raise(kIllegalFunctionCall);
  std::uint64_t words[2];
  std::memcpy(words, text.data(), kBitsDigits);
  std::uint32_t high = 0, low = 0;
  if (!EightHexDigitsValue(words[0], high) || !EightHexDigitsValue(words[1], low)) {
    Raise(kIllegalFunctionCall);
  }
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return std::bit_cast<double>(std::uint64_t{high} << 32 | low);
}

// A track point whole in the read buffer, `bytes` from its tag on, in one
// of its two shapes: with its elevation and without.
//   "GT,<16>,<16>,\r\n" (39 bytes)   "GT,<16>,<16>,<16>\r\n" (55 bytes)
// False, nothing consumed, for anything else (the fields are read one by one).
bool TakeWholeTrackPoint(BufferedInput& file, std::string_view bytes, PointRecord& record) {
  // With 16 digits a number, the latitude starts at 3, the longitude at 20 and the elevation at
  // 37, so a line ends at 39 without an elevation and at 55 with one.
  constexpr std::size_t kLatitudeAt = 3, kLongitudeAt = kLatitudeAt + kBitsDigits + 1;
  constexpr std::size_t kElevationAt = kLongitudeAt + kBitsDigits + 1;
  constexpr std::size_t kFlat = kElevationAt + 2, kWithElevation = kElevationAt + kBitsDigits + 2;
  // The size is tested first: 39 bytes are enough for every index read up to the one at 37.
  if (bytes.size() < kFlat || bytes[kLongitudeAt - 1] != kSeparator ||
      bytes[kElevationAt - 1] != kSeparator) {
    return false;
  }
  // A carriage return where the elevation would start means the field is empty; it can't be
  // mistaken for a hex digit.
  const bool flat = bytes[kElevationAt] == kLineEnd[0];
  const std::size_t end = flat ? kFlat : kWithElevation;
  if (bytes.size() < end || bytes[end - 2] != kLineEnd[0] || bytes[end - 1] != kLineEnd[1]) {
    return false;
  }
  record = PointRecord{};
  record.gpx = true;
  record.kind = RecordKind::kTrackPoint;
  record.latitude = ParseBits(bytes.substr(kLatitudeAt, kBitsDigits));
  record.longitude = ParseBits(bytes.substr(kLongitudeAt, kBitsDigits));
  record.has_elevation = !flat;
  if (!flat) record.elevation = ParseBits(bytes.substr(kElevationAt, kBitsDigits));
  // Consumed only after the last parse, as the fields parsed are views of the read buffer.
  file.Consume(end);
  return true;
}

// A Ctrl-Z would end the point file's data where it stands.
void AppendText(std::string& out, std::string_view text) {
  assert(text.find(static_cast<char>(kCtrlZ)) == std::string_view::npos);
  out += std::to_string(text.size());
  out += kLengthEnd;
  out += text;
}

// The comma before the elevation is written even when there is none, so the number of fields stays
// the same. Nothing follows the elevation here: the caller adds the line end or a comma and the
// text.
void AppendPosition(std::string& out, std::string_view tag, const PointRecord& record) {
  out += tag;
  out += kSeparator;
  AppendNumber(out, record.latitude);
  out += kSeparator;
  AppendNumber(out, record.longitude);
  out += kSeparator;
  if (record.has_elevation) AppendNumber(out, record.elevation);
}

// The bytes up to the next comma (consumed) or line end (consumed), taken
// from the read buffer a run at a time.
//   "4047c00000000000,..." -> "4047c00000000000", the file at "..."
std::string_view ReadField(BufferedInput& file, std::string& field, bool& at_line_end) {
  field.clear();
  for (;;) {
    const std::string_view bytes = file.Available();
    if (bytes.empty()) Raise(kInputPastEndOfFile);
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != kSeparator && bytes[end] != kLineEnd[0]) ++end;
    // Tested before the append, so data without a comma or line end fails at 65 characters and
    // can't grow the field without bound.
    if (field.size() + end > kMaxNumberField) Raise(kIllegalFunctionCall);
    field.append(bytes.substr(0, end));
    file.Consume(end);
    if (end == bytes.size()) continue;  // the field goes on past the buffer
    file.Skip();
    at_line_end = bytes[end] == kLineEnd[0];
    // The second byte of the line end is taken only after the first; behind a comma the test stops
    // short and the next field stays unread.
    if (at_line_end && file.Get() != kLineEnd[1]) Raise(kIllegalFunctionCall);
    return field;
  }
}

// The whole text must be the number: "12x" stops early and fails, as do an empty text, a value too
// large for the type and a minus sign on an unsigned one.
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

// Each field is parsed before the next is read, because the views returned all point into the same
// string, which the next read overwrites.
void ReadPosition(BufferedInput& file, PointRecord& record, std::string& field, bool last) {
  record.latitude = ParseBits(ReadFieldEnding(file, field, false));
  record.longitude = ParseBits(ReadFieldEnding(file, field, false));
  const std::string_view elevation = ReadFieldEnding(file, field, last);
  record.has_elevation = !elevation.empty();
  if (record.has_elevation) record.elevation = ParseBits(elevation);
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
  // Refused before any of the text is read, so a wrong length can't make the string grow past the
  // limit.
  if (length > kMaxGpxRecordText) Raise(kIllegalFunctionCall);
  text.clear();
  // The text is counted, not searched for an end, so it may hold commas, quotes and line ends. A
  // text longer than what is buffered is gathered in pieces.
  while (text.size() < length) {
    const std::string_view bytes = file.Available();
    if (bytes.empty()) Raise(kInputPastEndOfFile);
    const std::size_t take = std::min(bytes.size(), length - text.size());
    text.append(bytes.substr(0, take));
    file.Consume(take);
  }
  // The line end must stand right behind the counted bytes, which also catches a length that
  // doesn't match its text.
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
      // Written as a whole number, because the reader parses this field as an integer and would
      // fail at a decimal point.
      out += std::to_string(static_cast<long long>(record.route_number));
      out += kSeparator;
      AppendText(out, record.text);
      break;
    case RecordKind::kRunStart:
      out += kRunStartTag;
      out += kSeparator;
      AppendText(out, record.text);
      break;
    // Returns before the line end is added, so an unknown record leaves the output as it was.
    case RecordKind::kUnknown: return;
  }
  out += kLineEnd;
}

bool TakeGpxPointRecord(BufferedInput& file, PointRecord& record, std::string& text,
                        std::string& field) {
  const std::string_view bytes = file.Available();
  constexpr std::size_t kTagAndComma = 3;
  // All the tags share their first letter, so one byte turns away most other records before any
  // tag is compared.
  if (bytes.size() < kTagAndComma || bytes[0] != kTrackPointTag[0] || bytes[2] != kSeparator) {
    return false;
  }
  const std::string_view tag = bytes.substr(0, 2);
  // On false nothing has been consumed, so the loop below can still read the same track point by
  // its fields.
  if (tag == kTrackPointTag && TakeWholeTrackPoint(file, bytes, record)) return true;
  for (std::string_view known :
       {kTrackPointTag, kWaypointTag, kRouteWaypointTag, kRouteHeaderTag, kRunStartTag}) {
    if (tag != known) continue;
    const std::string_view own = known;  // the buffer's bytes go with the Consume
    file.Consume(kTagAndComma);
    return ReadGpxPointRecord(file, own, record, text, field);
  }
  return false;
}

bool ReadGpxPointRecord(BufferedInput& file, std::string_view tag, PointRecord& record,
                        std::string& text, std::string& field) {
  // The size is tested first, so an empty tag is never indexed.
  if (tag.size() != kTrackPointTag.size() || tag[0] != kTrackPointTag[0]) return false;
  record = PointRecord{};
  record.gpx = true;
  if (tag == kTrackPointTag) {
    record.kind = RecordKind::kTrackPoint;
    ReadPosition(file, record, field, true);
    return true;
  }
  if (tag == kWaypointTag || tag == kRouteWaypointTag) {
    record.kind = tag == kWaypointTag ? RecordKind::kWaypoint : RecordKind::kRouteWaypoint;
    // The elevation must end with a comma here, since the text follows it; in a track point it
    // ends the line.
    ReadPosition(file, record, field, false);
  } else if (tag == kRouteHeaderTag) {
    record.kind = RecordKind::kRouteHeader;
    record.route_number =
        static_cast<float>(ParseField<long long>(ReadFieldEnding(file, field, false)));
  } else if (tag == kRunStartTag) {
    record.kind = RecordKind::kRunStart;
  } else {
    // Clears the gpx mark set above, so a tag that isn't known leaves an empty record.
    record = PointRecord{};
    return false;
  }
  ReadText(file, field, text);
  record.text = text;
  return true;
}

}  // namespace wegplot
