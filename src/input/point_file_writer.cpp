#include "input/point_file_writer.h"

#include "input/gpx_point_records.h"
#include "platform/buffered_input.h"
#include "textio/field_input.h"
#include "textio/number_text.h"

namespace wegplot {

namespace {

using namespace point_syntax;

constexpr char kQuote = '"';
constexpr char kApostrophe = '\'';
constexpr std::string_view kSeparatorText = ",";

// Appends a number field: the number text, then its blank.
template <typename Number>
void AppendNumberField(std::string& out, Number value) {
  char text[kMaxNumberTextLength];
  out.append(text, FormatNumberText(text, value));
  out += ' ';
}

// A name or title and what follows it in its record.
void AppendTextField(std::string& out, std::string_view text, std::string_view after) {
  if (ReadsBackInPlace(text, after)) {
    out += text;
  } else {
    out += kQuote;
    for (char c : text) out += c == kQuote ? kApostrophe : c;
    out += kQuote;
  }
  out += after;
}

// The tag, the latitude and longitude fields and their separators.
void AppendPositionHead(std::string& out, char tag, const PointRecord& record) {
  out += tag;
  out += kSeparator;
  AppendNumberField(out, record.latitude);
  out += kSeparator;
  AppendNumberField(out, record.longitude);
}

}  // namespace

bool ReadsBackInPlace(std::string_view text, std::string_view after) {
  // A read that would exceed the length limit cannot give the text back.
  if (text.size() > kMaxLineLength) return false;
  // Most names and titles hold nothing that could end or extend a field.
  if (text.find_first_of(std::string_view(",\"\r\n\0\x1a", 6)) == std::string_view::npos) {
    return true;
  }
  // The real reader over the record's bytes, with one byte of what follows:
  // the read must stop just before it.
  constexpr char kNextRecord = 'T';
  std::string bytes(text);
  bytes += after;
  bytes += kNextRecord;
  BufferedInput in(BufferedInput::FromMemory{}, bytes);
  std::string value;
  ReadStringField(in, value);  // never at the end: `after` is there
  return in.Available() == std::string_view(&kNextRecord, 1);
}

void AppendPointRecord(std::string& out, const PointRecord& record) {
  if (record.gpx) return AppendGpxPointRecord(out, record);
  switch (record.kind) {
    case RecordKind::kTrackPoint:
      AppendPositionHead(out, kTrackPointTag, record);
      out += kLineEnd;
      break;
    case RecordKind::kWaypoint:
    case RecordKind::kRouteWaypoint:
      AppendPositionHead(
          out, record.kind == RecordKind::kWaypoint ? kWaypointTag : kRouteWaypointTag, record);
      out += kSeparator;
      AppendTextField(out, record.text, kLineEnd);
      break;
    case RecordKind::kRouteHeader:
      out += kRouteHeaderTag;
      out += kSeparator;
      AppendTextField(out, record.text, kSeparatorText);
      AppendNumberField(out, record.route_number);
      out += kLineEnd;
      break;
    case RecordKind::kRunStart:
    case RecordKind::kUnknown: break;
  }
}

void WritePointRecord(BufferedOutput& file, const PointRecord& record) {
  std::string bytes;
  AppendPointRecord(bytes, record);
  file.Write(bytes);
}

}  // namespace wegplot
