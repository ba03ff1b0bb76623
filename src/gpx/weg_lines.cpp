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

// Appends `text` trimmed of blanks, after one blank when `out` holds
// something already.
void AppendPart(std::string& out, std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) return;
  if (!out.empty()) out.push_back(' ');
  out.append(text);
}

// "2026-06-14T08:00:00Z" -> "2026-06-14 08:00:00"; other forms pass as
// they are, but for a final Z.
void AppendTime(std::string& out, std::string_view time) {
  const std::size_t begin = out.size();
  AppendPart(out, time);
  if (out.size() == begin) return;
  const std::size_t start = out[begin] == ' ' ? begin + 1 : begin;
  constexpr std::size_t kDateLength = 10;  // YYYY-MM-DD
  if (out.size() > start + kDateLength && out[start + kDateLength] == 'T') {
    out[start + kDateLength] = ' ';
  }
  if (out.back() == 'Z') out.pop_back();
}

// Appends " " + rest, cut to the longest line; the cut leaves the rest's
// first character, which is no blank, so the longitude's blank is never the
// last column.
void AppendRest(std::string& line, std::string_view rest) {
  if (rest.empty()) rest = kEmptyRest;
  line.push_back(' ');
  const std::size_t room = kMaxLineLength > line.size() ? kMaxLineLength - line.size() : 0;
  line.append(rest.substr(0, std::max<std::size_t>(room, 1)));
  while (line.back() == ' ') line.pop_back();
}

void AppendPosition(std::string& line, const Coordinate& latitude, const Coordinate& longitude,
                    int decimals) {
  AppendCoordinate(line, latitude, CoordinateAxis::kLatitude, decimals);
  line.push_back(' ');
  AppendCoordinate(line, longitude, CoordinateAxis::kLongitude, decimals);
}

}  // namespace

void PointRest(const RestTexts& texts, std::string& rest) {
  rest.clear();
  AppendTime(rest, texts.time);
  if (texts.elevation.find_first_not_of(' ') != std::string_view::npos) {
    AppendPart(rest, "ele");
    AppendPart(rest, texts.elevation);
  }
  // Many programs copy the name into the description or the comment.
  AppendPart(rest, texts.name);
  if (Trimmed(texts.description) != Trimmed(texts.name)) AppendPart(rest, texts.description);
  if (Trimmed(texts.comment) != Trimmed(texts.name) &&
      Trimmed(texts.comment) != Trimmed(texts.description)) {
    AppendPart(rest, texts.comment);
  }
  if (rest.empty()) rest = kEmptyRest;
}

void AppendWaypointLine(std::string& line, std::string_view name, const Coordinate& latitude,
                        const Coordinate& longitude, int decimals, std::string_view rest) {
  line.assign("W  ");
  line.append(name.substr(0, kWaypointNameLength));
  line.append(kWaypointNameLength + 1 - std::min(name.size(), kWaypointNameLength), ' ');
  AppendPosition(line, latitude, longitude, decimals);
  AppendRest(line, rest);
}

void AppendTrackLine(std::string& line, const Coordinate& latitude, const Coordinate& longitude,
                     int decimals, std::string_view rest) {
  line.assign("T  ");
  AppendPosition(line, latitude, longitude, decimals);
  AppendRest(line, rest);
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
