#include "gpx/weg_lines.h"

#include <algorithm>

#include "gpx/ascii_text.h"
#include "textio/field_input.h"

namespace wegplot::gpx {

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// Appends a trimmed `text`, after one blank when `out` holds something
// already.
void AppendPart(std::string& out, std::string_view text) {
  if (text.empty()) return;
  if (!out.empty()) out.push_back(' ');
  out.append(text);
}

// Replaces `line` with `head` + " " + rest, cut to the longest line; the
// cut leaves the rest's first character, which is no blank, so the
// longitude's blank is never the last column.
void SetPointLine(std::string& line, const char* head, const char* head_end,
                  std::string_view rest) {
  if (rest.empty()) rest = kEmptyRest;
  line.assign(head, head_end);
  line.push_back(' ');
  const std::size_t room = kMaxLineLength > line.size() ? kMaxLineLength - line.size() : 0;
  line.append(rest.substr(0, std::max<std::size_t>(room, 1)));
  while (line.back() == ' ') line.pop_back();
}

// The start of a point line, up to the longitude's minutes.
constexpr std::size_t kTagLength = 3;  // "W  ", "T  "
constexpr std::size_t kMaxPointHead =
    kTagLength + kWaypointNameLength + 1 + kMaxCoordinateText + 1 + kMaxCoordinateText;

char* WriteTag(char* out, char tag) {
  out[0] = tag;
  out[1] = out[2] = ' ';
  return out + kTagLength;
}

char* WritePosition(char* out, const Coordinate& latitude, const Coordinate& longitude,
                    int decimals) {
  out = WriteCoordinate(out, latitude, CoordinateAxis::kLatitude, decimals);
  *out++ = ' ';
  return WriteCoordinate(out, longitude, CoordinateAxis::kLongitude, decimals);
}

}  // namespace

void PointRest(const RestTexts& texts, std::string& rest) {
  rest.clear();
  // "2026-06-14T08:00:00Z" -> "2026-06-14 08:00:00"; other forms pass as
  // they are, but for a final Z.
  const std::string_view time = Trimmed(texts.time);
  if (!time.empty()) {
    rest.append(time);
    constexpr std::size_t kDateLength = 10;  // YYYY-MM-DD
    if (rest.size() > kDateLength && rest[kDateLength] == 'T') rest[kDateLength] = ' ';
    if (rest.back() == 'Z') rest.pop_back();
  }
  const std::string_view elevation = Trimmed(texts.elevation);
  if (!elevation.empty()) {
    AppendPart(rest, "ele");
    AppendPart(rest, elevation);
  }
  // Many programs copy the name into the description or the comment.
  const std::string_view name = Trimmed(texts.name);
  const std::string_view description = Trimmed(texts.description);
  const std::string_view comment = Trimmed(texts.comment);
  AppendPart(rest, name);
  if (description != name) AppendPart(rest, description);
  if (comment != name && comment != description) AppendPart(rest, comment);
  if (rest.empty()) rest.append(kEmptyRest);
}

void AppendWaypointLine(std::string& line, std::string_view name, const Coordinate& latitude,
                        const Coordinate& longitude, int decimals, std::string_view rest) {
  char head[kMaxPointHead];
  char* out = WriteTag(head, 'W');
  name = name.substr(0, kWaypointNameLength);
  out = std::copy(name.begin(), name.end(), out);
  out = std::fill_n(out, kWaypointNameLength + 1 - name.size(), ' ');
  SetPointLine(line, head, WritePosition(out, latitude, longitude, decimals), rest);
}

void AppendTrackLine(std::string& line, const Coordinate& latitude, const Coordinate& longitude,
                     int decimals, std::string_view rest) {
  char head[kMaxPointHead];
  SetPointLine(line, head, WritePosition(WriteTag(head, 'T'), latitude, longitude, decimals), rest);
}

void AppendRouteHeaderLine(std::string& line, int number, std::string_view title) {
  line.assign("R  ");
  if (number < 10) line.push_back('0');
  line.append(std::to_string(number));
  line.push_back(' ');
  // A header that ends after its number has no blank to end it: pass 1
  // would fail on it.
  line.append(title.find_first_not_of(' ') == std::string_view::npos ? kNoTitle : title);
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
}

void AppendCommentLine(std::string& line, std::string_view prefix, std::string_view text) {
  line.assign(prefix);
  line.append(text);
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
}

}  // namespace wegplot::gpx
