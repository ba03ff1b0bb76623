#include "input/point_file.h"

#include "textio/field_input.h"
#include "textio/number_text.h"

namespace wegplot {

namespace {

constexpr char kQuote = '"';
constexpr char kApostrophe = '\'';
constexpr std::string_view kLineEnd = "\r\n";

// Room for a tag, two number fields with their blanks and the separators.
constexpr std::size_t kRecordHeadSize = 8 + 2 * (kMaxNumberTextLength + 2) + 2;

// Appends a number field (number text and its blank) at out; returns the
// new end.
char* PutNumberField(char* out, double value) {
  out += FormatNumberText(out, value);
  *out++ = ' ';
  return out;
}

// A name or title and what follows it in its record.
void WriteTextField(OutputFile& file, std::string_view text, std::string_view after) {
  if (ReadsBackInPlace(text, after)) {
    file.Write(text);
  } else {
    file.Put(kQuote);
    for (char c : text) file.Put(c == kQuote ? kApostrophe : c);
    file.Put(kQuote);
  }
  file.Write(after);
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
  InputFile in(InputFile::FromMemory{}, bytes);
  std::string value;
  ReadStringField(in, value);  // never at the end: `after` is there
  return in.Available() == std::string_view(&kNextRecord, 1);
}

void WriteTrackRecord(OutputFile& file, double latitude, double longitude) {
  char buffer[kRecordHeadSize];
  char* out = buffer;
  *out++ = 'T';
  *out++ = ',';
  out = PutNumberField(out, latitude);
  *out++ = ',';
  out = PutNumberField(out, longitude);
  *out++ = '\r';
  *out++ = '\n';
  file.Write(std::string_view(buffer, static_cast<std::size_t>(out - buffer)));
}

void WriteWaypointRecord(OutputFile& file, char tag, double latitude, double longitude,
                         std::string_view name) {
  char buffer[kRecordHeadSize];
  char* out = buffer;
  *out++ = tag;
  *out++ = ',';
  out = PutNumberField(out, latitude);
  *out++ = ',';
  out = PutNumberField(out, longitude);
  *out++ = ',';
  file.Write(std::string_view(buffer, static_cast<std::size_t>(out - buffer)));
  WriteTextField(file, name, kLineEnd);
}

void WriteTitleRecord(OutputFile& file, std::string_view title, float route_number) {
  file.Write("Title,");
  WriteTextField(file, title, ",");
  char buffer[kMaxNumberTextLength + 3];
  char* out = buffer;
  out += FormatNumberText(out, route_number);
  *out++ = ' ';
  *out++ = '\r';
  *out++ = '\n';
  file.Write(std::string_view(buffer, static_cast<std::size_t>(out - buffer)));
}

void ReadPointRecord(InputFile& file, PointRecord& record) {
  ReadStringField(file, record.tag);
  const std::string& tag = record.tag;
  if (tag == "T") {
    record.kind = RecordKind::kTrack;
    ReadNumberField(file, record.latitude);
    ReadNumberField(file, record.longitude);
  } else if (tag == "W" || tag == "R") {
    record.kind = tag == "W" ? RecordKind::kWaypoint : RecordKind::kRouteWaypoint;
    ReadNumberField(file, record.latitude);
    ReadNumberField(file, record.longitude);
    ReadStringField(file, record.name);
  } else if (tag == "Title") {
    record.kind = RecordKind::kTitle;
    ReadStringField(file, record.title);
    ReadNumberField(file, record.route_number);
  } else {
    record.kind = RecordKind::kOther;
  }
}

}  // namespace wegplot
