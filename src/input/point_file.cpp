#include "input/point_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/digit_words.h"
#include "textio/number_text.h"
#include "textio/number_text_digits.h"
#include "textio/read_number.h"

namespace wegplot {

namespace {

// The tags: one letter for the three records that carry a position.
constexpr char kTrackPointTag = 'T';
constexpr char kWaypointTag = 'W';
constexpr char kRouteWaypointTag = 'R';
constexpr std::string_view kRouteHeaderTag = "Title";

constexpr char kQuote = '"';
constexpr char kApostrophe = '\'';
constexpr char kSeparator = ',';
constexpr std::string_view kSeparatorText = ",";
constexpr std::string_view kLineEnd = "\r\n";

// A number field: the number text and its blank.
constexpr std::size_t kMaxNumberFieldLength = kMaxNumberTextLength + 1;
// The head of a position record: its one-letter tag and a separator, the
// two number fields with the separator between them, and then either a
// separator or the line end.
constexpr std::size_t kMaxPositionHeadLength = 2 + 2 * kMaxNumberFieldLength + 1 + kLineEnd.size();

// The number texts of a position's latitude and longitude, as
// FormatNumberText(char*, double) gives them.
struct PlainPositionText {
  std::size_t Latitude(char* out, double value) const { return FormatNumberText(out, value); }
  std::size_t Longitude(char* out, double value) const { return FormatNumberText(out, value); }
};

struct MemoPositionText {
  NumberTextMemo& latitudes;
  NumberTextMemo& longitudes;
  const PositionHashes& hashes;
  std::size_t Latitude(char* out, double value) const {
    return latitudes.Format(out, value, hashes.latitude);
  }
  std::size_t Longitude(char* out, double value) const {
    return longitudes.Format(out, value, hashes.longitude);
  }
};

// Appends a number field (the text of `length` at out, then its blank);
// returns the new end.
char* EndNumberField(char* out, std::size_t length) {
  out += length;
  *out++ = ' ';
  return out;
}

char* PutText(char* out, std::string_view text) {
  for (char c : text) *out++ = c;
  return out;
}

// The tag, the latitude and longitude fields, then `after`: the line end of
// a track point, or the separator before a name. One write.
template <typename PositionText>
void WritePositionHead(OutputFile& file, char tag, const PointRecord& record,
                       std::string_view after, PositionText position_text) {
  // Put together straight in the file's buffer where it can be.
  static_assert(kMaxPositionHeadLength + kMaxNumberTextLength < OutputFile::kBufferSize);
  char buffer[kMaxPositionHeadLength];
  char* const room = file.Room();
  char* const begin = room != nullptr ? room : buffer;
  char* out = begin;
  *out++ = tag;
  *out++ = kSeparator;
  out = EndNumberField(out, position_text.Latitude(out, record.latitude));
  *out++ = kSeparator;
  out = EndNumberField(out, position_text.Longitude(out, record.longitude));
  out = PutText(out, after);
  const auto size = static_cast<std::size_t>(out - begin);
  if (room != nullptr) {
    file.Wrote(size);
  } else {
    file.Write(std::string_view(buffer, size));
  }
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

template <typename PositionText>
void WriteNamedPosition(OutputFile& file, char tag, const PointRecord& record,
                        PositionText position_text) {
  WritePositionHead(file, tag, record, kSeparatorText, position_text);
  WriteTextField(file, record.text, kLineEnd);
}

void WriteRouteHeader(OutputFile& file, const PointRecord& record) {
  file.Write(kRouteHeaderTag);
  file.Write(kSeparatorText);
  WriteTextField(file, record.text, kSeparatorText);
  char buffer[kMaxNumberFieldLength + kLineEnd.size()];
  char* out = EndNumberField(buffer, FormatNumberText(buffer, record.route_number));
  out = PutText(out, kLineEnd);
  file.Write(std::string_view(buffer, static_cast<std::size_t>(out - buffer)));
}

template <typename PositionText>
void WriteRecord(OutputFile& file, const PointRecord& record, PositionText position_text) {
  switch (record.kind) {
    case RecordKind::kTrackPoint:
      WritePositionHead(file, kTrackPointTag, record, kLineEnd, position_text);
      break;
    case RecordKind::kWaypoint:
      WriteNamedPosition(file, kWaypointTag, record, position_text);
      break;
    case RecordKind::kRouteHeader: WriteRouteHeader(file, record); break;
    case RecordKind::kRouteWaypoint:
      WriteNamedPosition(file, kRouteWaypointTag, record, position_text);
      break;
    case RecordKind::kUnknown: break;
  }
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

void WritePointRecord(OutputFile& file, const PointRecord& record) {
  WriteRecord(file, record, PlainPositionText{});
}

void PointFileWriter::Write(const PointRecord& record, const PositionHashes& hashes) {
  WriteRecord(file_, record, MemoPositionText{latitude_texts_, longitude_texts_, hashes});
}

namespace {

// Where the characters of a field that starts at `at` end: at the first
// byte from the blank down or the comma, every one of which ends or may end
// a field, or at the end of span. Eight bytes at a time while eight remain;
// in a word, the lowest byte each test flags is always a true hit (a false
// one only follows a true one, by a borrow), so the lowest of both is the
// end.  ("-45.1 ,x", 0) -> 5;  ("ABC", 0) -> 3
std::size_t FieldCharactersEnd(std::string_view span, std::size_t at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  constexpr std::uint64_t kPastBlank = kOnes * (' ' + 1);
  constexpr std::uint64_t kSeparators = kOnes * static_cast<unsigned char>(kSeparator);
  while (span.size() - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, span.data() + at, sizeof word);
    const std::uint64_t separators = word ^ kSeparators;
    const std::uint64_t hits =
        (((word - kPastBlank) & ~word) | ((separators - kOnes) & ~separators)) & kHighBits;
    if (hits != 0) return at + static_cast<std::size_t>(std::countr_zero(hits) / 8);
    at += 8;
  }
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

// A position number as this program writes it, at span[at]: an optional
// "-", at most seven digits, and a point with at most fifteen digits after
// it, or none; 19 digits in all at most, worth at most 2^53. It reads as
// ReadNumber reads such a text, by one correctly rounded division of exact
// operands. Gives the value and moves `at` to its end; false, leaving `at`
// alone, for any other shape. Reads by whole words: span holds at least
// kOwnNumberReach bytes from at.
//   "-45.1 ,x" -> -45.1, at " ,x"     "1E5 ," -> 1, at "E5 ,"
constexpr std::size_t kOwnNumberReach = 1 + 8 + 8 + 8;
bool ReadOwnNumber(std::string_view span, std::size_t& at, double& value) {
  constexpr int kMaxWholeDigits = 7;
  constexpr int kMaxDigits = 19;
  constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
  const char* p = span.data() + at;
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const int whole = LeadingDigits(word);
  if (whole > kMaxWholeDigits) return false;
  std::uint64_t digits_value = LeadingDigitsValue(word, whole);
  p += whole;
  int fraction = 0;
  if (*p == '.') {
    ++p;
    std::memcpy(&word, p, sizeof word);
    int count = LeadingDigits(word);
    digits_value = digits_value * kPowersOfTen[count] + LeadingDigitsValue(word, count);
    fraction = count;
    p += count;
    if (count == 8) {
      std::memcpy(&word, p, sizeof word);
      count = LeadingDigits(word);
      if (count == 8) return false;
      digits_value = digits_value * kPowersOfTen[count] + LeadingDigitsValue(word, count);
      fraction += count;
      p += count;
    }
  }
  const int digits = whole + fraction;
  if (digits == 0 || digits > kMaxDigits || digits_value > kMaxExactMantissa) return false;
  double result = static_cast<double>(digits_value);
  // 10^15 at most, exact as a double.
  if (fraction != 0) result /= static_cast<double>(kPowersOfTen[fraction]);
  value = digits_value == 0 ? 0.0 : (negative ? -result : result);
  at = static_cast<std::size_t>(p - span.data());
  return true;
}

// What the word-wise reading of a track point reads at most: the tag and
// separator, a blank, the longest latitude text and its end (" ,"), a
// blank, and from there what finding and reading the longitude text reads.
constexpr std::size_t kOwnTextReach = std::max(kOwnNumberReach, OwnNumberMemo::kKeyReach);
constexpr std::size_t kOwnTrackPointReach =
    2 + 1 + OwnNumberMemo::kMaxKeyLength + 2 + 1 + kOwnTextReach;

// Where the number texts of a track point of the program's own shape stand
// in span, with their memo keys: "T,", a blank or none, the latitude, " ,",
// a blank or none, the longitude, " \r\n". Whether the texts read as own
// numbers is left to their reading. Needs room to read every text by words.
//   "T, 47.5 ,-8.25 \r\n" -> latitude "47.5" at 3, longitude "-8.25" at 10, end 17
bool LocateOwnTrackPoint(std::string_view span, OwnTrackPoint& point) {
  if (span.size() < kOwnTrackPointReach || span[0] != kTrackPointTag || span[1] != kSeparator) {
    return false;
  }
  std::size_t at = span[2] == ' ' ? 3 : 2;
  if (!OwnNumberMemo::KeyOf(span.data() + at, point.latitude)) return false;
  point.latitude_at = at;
  at += point.latitude.length;  // its blank
  if (span[at + 1] != kSeparator) return false;
  at += 2;
  if (span[at] == ' ') ++at;
  if (!OwnNumberMemo::KeyOf(span.data() + at, point.longitude)) return false;
  point.longitude_at = at;
  at += point.longitude.length;
  if (span[at + 1] != kLineEnd[0] || span[at + 2] != kLineEnd[1]) return false;
  point.end = at + 3;
  return true;
}

// The value of the own number text at span[at] up to its key's blank, from
// the memo or read and then kept; false when the text is not all an own
// number.
bool ReadOwnText(std::string_view span, std::size_t at, const OwnNumberMemo::Key& key,
                 OwnNumberMemo& memo, double& value) {
  if (const double* kept = memo.Find(key)) {
    value = *kept;
    return true;
  }
  std::size_t end = at;
  if (!ReadOwnNumber(span, end, value) || end != at + key.length) return false;
  memo.Keep(key, value);
  return true;
}

}  // namespace

bool PointFileReader::ReadOwnTrackPoint() {
  const std::string_view span = file_.Available();
  // What a look ahead found right here, with no read since.
  const bool looked = looked_at_ != nullptr && span.data() == looked_at_;
  looked_at_ = nullptr;
  if (!looked && !LocateOwnTrackPoint(span, looked_)) return false;
  double latitude;
  double longitude;
  if (!ReadOwnText(span, looked_.latitude_at, looked_.latitude, latitudes_, latitude) ||
      !ReadOwnText(span, looked_.longitude_at, looked_.longitude, longitudes_, longitude)) {
    return false;
  }
  record_ = PointRecord{};
  record_.kind = RecordKind::kTrackPoint;
  record_.latitude = latitude;
  record_.longitude = longitude;
  latitude_hash_ = looked_.latitude.hash;
  file_.Consume(looked_.end);
  return true;
}

bool PointFileReader::LookAhead(std::uint64_t& latitude_hash) {
  const std::string_view span = file_.Buffered();
  if (!LocateOwnTrackPoint(span, looked_)) {
    looked_at_ = nullptr;  // what it found is partly overwritten
    return false;
  }
  looked_at_ = span.data();
  latitudes_.Prefetch(looked_.latitude);
  longitudes_.Prefetch(looked_.longitude);
  latitude_hash = looked_.latitude.hash;
  return true;
}

bool PointFileReader::ReadTrackPointInPlace() {
  const std::string_view span = file_.Available();
  if (span.size() < 2 || span[0] != kTrackPointTag || span[1] != kSeparator) return false;
  std::size_t at = 2;
  std::string_view latitude;
  std::string_view longitude;
  if (!TakeNumberField(span, at, kSeparator, latitude)) return false;
  const std::size_t latitude_end = at;
  if (!TakeNumberField(span, at, kLineEnd[0], longitude) || at == span.size() ||
      span[at] != kLineEnd[1]) {
    return false;
  }
  // Consumed field by field, so that a number that fails to read leaves the
  // file where the field rules leave it.
  record_ = PointRecord{};
  record_.kind = RecordKind::kTrackPoint;
  file_.Consume(latitude_end);
  record_.latitude = ReadNumber(latitude);
  file_.Consume(at + 1 - latitude_end);
  record_.longitude = ReadNumber(longitude);
  latitude_hash_ = std::bit_cast<std::uint64_t>(record_.latitude);
  return true;
}

const PointRecord& PointFileReader::Read() {
  if (ReadOwnTrackPoint() || ReadTrackPointInPlace()) return record_;
  return ReadByRules();
}

const PointRecord& PointFileReader::ReadByRules() {
  looked_at_ = nullptr;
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
  latitude_hash_ = std::bit_cast<std::uint64_t>(record_.latitude);
  return record_;
}

}  // namespace wegplot
