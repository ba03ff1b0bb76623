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

void WriteTextField(OutputFile& file, std::string_view text) {
  if (ReadsBackAsOneField(text)) {
    file.Write(text);
    return;
  }
  file.Put(kQuote);
  for (char c : text) file.Put(c == kQuote ? kApostrophe : c);
  file.Put(kQuote);
}

// The bytes "text" CR LF as the reader sees them: the data ends at the
// first Ctrl-Z or after the LF.
class FieldBytes {
 public:
  explicit FieldBytes(std::string_view text) : text_(text) {
    const std::size_t z = text.find(static_cast<char>(kCtrlZ));
    end_ = z == std::string_view::npos ? text.size() + kLineEnd.size() : z;
  }
  bool AtEnd() const { return pos_ >= end_; }
  char Peek() const { return At(pos_); }
  char Get() { return At(pos_++); }
  std::size_t position() const { return pos_; }

 private:
  char At(std::size_t i) const { return i < text_.size() ? text_[i] : kLineEnd[i - text_.size()]; }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// After a CR that ended a field: a LF right behind it goes with it.
void ConsumeLineFeed(FieldBytes& in) {
  if (!in.AtEnd() && in.Peek() == '\n') in.Get();
}

// One string field read from `in` by the reader's rules; false when the
// data ends before a character other than a blank (the read would fail).
bool SimulateStringField(FieldBytes& in, std::string& value) {
  value.clear();
  while (!in.AtEnd() && in.Peek() == ' ') in.Get();
  if (in.AtEnd()) return false;

  if (in.Peek() == kQuote) {
    in.Get();
    while (!in.AtEnd()) {
      const char c = in.Get();
      if (c == kQuote) {
        while (!in.AtEnd() && in.Peek() == ' ') in.Get();
        if (in.AtEnd()) return true;
        if (in.Peek() == ',') {
          in.Get();
        } else if (in.Peek() == '\r') {
          in.Get();
          ConsumeLineFeed(in);
        }
        return true;
      }
      if (c != '\0') value.push_back(c);
    }
    return true;
  }

  bool after_line_feed = false;
  while (!in.AtEnd()) {
    const char c = in.Get();
    if (c == ',') break;
    if (c == '\r') {
      if (after_line_feed) {
        after_line_feed = false;
        continue;
      }
      ConsumeLineFeed(in);
      break;
    }
    if (c == '\n') {
      after_line_feed = true;
      continue;
    }
    after_line_feed = false;
    if (c != '\0') value.push_back(c);
  }

  std::size_t first = 0;
  while (first < value.size() && (value[first] == ' ' || value[first] == '\t')) ++first;
  std::size_t last = value.size();
  while (last > first && value[last - 1] == ' ') --last;
  std::string_view trimmed(value.data() + first, last - first);
  if (!trimmed.empty() && trimmed.front() == kQuote) {
    trimmed.remove_prefix(1);
    trimmed = trimmed.substr(0, trimmed.find(kQuote));
  }
  value.assign(trimmed);
  return true;
}

}  // namespace

bool ReadsBackAsOneField(std::string_view text) {
  FieldBytes in(text);
  std::string value;
  if (!SimulateStringField(in, value)) return false;
  return value == text && in.position() == text.size() + kLineEnd.size();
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
  WriteTextField(file, name);
  file.Write(kLineEnd);
}

void WriteTitleRecord(OutputFile& file, std::string_view title, float route_number) {
  file.Write("Title,");
  WriteTextField(file, title);
  char buffer[kMaxNumberTextLength + 4];
  char* out = buffer;
  *out++ = ',';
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
