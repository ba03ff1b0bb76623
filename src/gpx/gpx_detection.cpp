/*
 * Decides an input's format from its first bytes, fed in pieces until an answer other than
 * kUndecided is reached. Feed gathers bytes in kept_ until they show a FIT header, markup, a JSON
 * object or other text, and for all but FIT fixes kind_, which routes the later pieces. Markup
 * goes to an expat parser, whose start-element handler records the root in root_ and stops the
 * parse. JSON and text go on gathering in kept_, to be searched for a GeoJSON type or a CSV header
 * line.
 */
#include "gpx/gpx_detection.h"

#include <array>
#include <cassert>
#include <cstring>

#include "gpx/expat_parser.h"

namespace wegplot::gpx {

namespace {

// A FIT file opens with its header: its size (12 or 14 bytes), then the
// protocol and profile versions and the data size, then ".FIT".
constexpr std::size_t kFitHeaderBytes = 12;
constexpr std::size_t kFitSignatureAt = 8;
constexpr std::string_view kFitSignature = ".FIT";
constexpr unsigned char kFitHeaderSizes[] = {12, 14};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The "type" values of GeoJSON objects.
constexpr std::array<std::string_view, 9> kGeoJsonTypes = {
    "FeatureCollection", "Feature",         "Point",          "MultiPoint",        "LineString",
    "MultiLineString",   "Polygon",         "MultiPolygon",   "GeometryCollection"};

// Header names of a CSV file's position columns, compared in lower case.
constexpr std::array<std::string_view, 2> kLatitudeColumns = {"lat", "latitude"};
constexpr std::array<std::string_view, 4> kLongitudeColumns = {"lon", "lng", "long", "longitude"};
constexpr std::string_view kCsvSeparators = ",;\t";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

template <std::size_t N>
bool OneOf(std::string_view text, const std::array<std::string_view, N>& names) {
  for (std::string_view name : names) {
    if (text == name) return true;
  }
  return false;
}

// Needs at least one byte: IsFit checks the length first, and Feed has already dealt with an empty
// head.
bool CouldBeFit(std::string_view head) {
  const auto size = static_cast<unsigned char>(head[0]);
  return size == kFitHeaderSizes[0] || size == kFitHeaderSizes[1];
}

bool IsFit(std::string_view head) {
  return head.size() >= kFitHeaderBytes && CouldBeFit(head) &&
         head.substr(kFitSignatureAt, kFitSignature.size()) == kFitSignature;
}

// A "type" member with a GeoJSON value somewhere in the text.
//   "{ \"type\" : \"Feature\" }" -> true    "{\"type\": \"car\"}" -> false
bool HoldsGeoJsonType(std::string_view text) {
  constexpr std::string_view kKey = "\"type\"";
  // A value that does not match leaves the search running: in {"type":"car","g":{"type":"Point"}}
  // the first key gives car, the second Point, so the answer is true.
  for (std::size_t at = text.find(kKey); at != std::string_view::npos;
       at = text.find(kKey, at + 1)) {
    std::size_t i = at + kKey.size();
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size() || text[i] != ':') continue;
    ++i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size() || text[i] != '"') continue;
    const std::size_t end = text.find('"', i + 1);
    // The value may be cut off by the end of the bytes so far, as in {"type":"Feat; FeedKept
    // searches all of kept_ again when more arrive.
    if (end == std::string_view::npos) continue;
    if (OneOf(text.substr(i + 1, end - i - 1), kGeoJsonTypes)) return true;
  }
  return false;
}

// A header line with a latitude and a longitude column, by one separator.
//   "name,Lat,Lon" -> true   "\"lat\";\"lng\"" -> true   "T  N36 12.000" -> false
bool IsCsvHeader(std::string_view line) {
  for (char separator : kCsvSeparators) {
    bool latitude = false, longitude = false;
    std::size_t fields = 0;
    // For "lat,lon", 7 characters long, at goes 0, 4, 8 and two fields are counted; the <= lets an
    // empty field after a final separator count too.
    for (std::size_t at = 0; at <= line.size(); ++fields) {
      std::size_t end = line.find(separator, at);
      if (end == std::string_view::npos) end = line.size();
      std::string field;
      for (char c : line.substr(at, end - at)) {
        if (c == '"' || IsBlank(c)) continue;
        field.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      }
      latitude = latitude || OneOf(field, kLatitudeColumns);
      longitude = longitude || OneOf(field, kLongitudeColumns);
      at = end + 1;
    }
    if (fields >= 2 && latitude && longitude) return true;
  }
  return false;
}

}  // namespace

std::string_view FormatNoun(InputFormat format) {
  switch (format) {
    case InputFormat::kKml: return "KML";
    case InputFormat::kTcx: return "TCX";
    case InputFormat::kGeoJson: return "GeoJSON";
    case InputFormat::kCsv: return "CSV";
    case InputFormat::kFit: return "a FIT file";
    default: return {};
  }
}

FormatDetector::FormatDetector() = default;

FormatDetector::~FormatDetector() {
  if (parser_ != nullptr) XML_ParserFree(parser_);
}

void FormatDetector::Start(void* self, const char* name, const char**) {
  auto& detector = *static_cast<FormatDetector*>(self);
  // For KML and TCX the namespace does not matter, so "U kml" counts as kml; GPX is held to its
  // namespaces by IsGpxRootName.
  const char* separator = std::strrchr(name, kNamespaceSeparator);
  const std::string_view local = separator != nullptr ? separator + 1 : name;
  if (IsGpxRootName(name)) {
    detector.root_ = InputFormat::kGpx;
  } else if (local == "kml") {
    detector.root_ = InputFormat::kKml;
  } else if (local == "TrainingCenterDatabase") {
    detector.root_ = InputFormat::kTcx;
  } else {
    detector.root_ = InputFormat::kOther;
  }
  // Without the stop, the next start element in the same bytes would overwrite root_ with a child
  // of the root.
  XML_StopParser(detector.parser_, XML_FALSE);
}

InputFormat FormatDetector::Feed(std::string_view bytes, bool last) {
  if (decided_ != InputFormat::kUndecided) return decided_;
  if (kind_ == Kind::kXml) return decided_ = FeedXml(bytes, last);
  if (kind_ != Kind::kUnknown) return decided_ = FeedKept(bytes, last);

  kept_.append(bytes);
  const std::string_view head = kept_;
  if (head.empty()) return decided_ = last ? InputFormat::kOther : InputFormat::kUndecided;
  if (IsFit(head)) return decided_ = InputFormat::kFit;
  // A first byte of 12 or 14 may open a FIT header whose signature, at bytes 8 to 11, is not here
  // yet. With 12 bytes and no signature, the tests below take over.
  if (!last && head.size() < kFitHeaderBytes && CouldBeFit(head)) return InputFormat::kUndecided;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  // UTF-16, by its byte order mark or by the "<" that opens the document.
  bool xml = head.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) ||
                                  (byte(0) == 0xFE && byte(1) == 0xFF) ||
                                  (byte(0) == '<' && byte(1) == 0) ||
                                  (byte(0) == 0 && byte(1) == '<'));
  if (!xml) {
    std::size_t at = head.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    // One or two bytes of the UTF-8 mark do not yet tell what follows it, so they wait for the
    // next piece.
    if (!last && at == 0 && kUtf8Mark.starts_with(head)) return InputFormat::kUndecided;
    while (at < head.size() && IsBlank(head[at])) ++at;
    if (at == head.size()) return decided_ = last ? InputFormat::kOther : InputFormat::kUndecided;
    if (head[at] == '<') {
      xml = true;
    } else {
      kind_ = head[at] == '{' ? Kind::kJson : Kind::kText;
      // The bytes are in kept_ already; passing them again would append them twice.
      return decided_ = FeedKept({}, last);
    }
  }
  kind_ = Kind::kXml;
  parser_ = CreateGpxExpatParser();
  XML_SetUserData(parser_, this);
  XML_SetStartElementHandler(parser_, &FormatDetector::Start);
  // From here expat keeps its own state between pieces, so the gathered bytes are handed over once
  // and kept_ stays empty.
  const std::string first = std::move(kept_);
  kept_.clear();
  return decided_ = FeedXml(first, last);
}

InputFormat FormatDetector::FeedXml(std::string_view bytes, bool last) {
  const XML_Status status =
      XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), last ? XML_TRUE : XML_FALSE);
  // Looked at before status, because the stop in Start makes XML_Parse report an error even though
  // the root was found.
  if (root_ != InputFormat::kUndecided) return root_;
  // Not XML, or XML that ended before its root: a text like any other.
  if (status != XML_STATUS_OK || last) return InputFormat::kOther;
  return InputFormat::kUndecided;
}

InputFormat FormatDetector::FeedKept(std::string_view bytes, bool last) {
  // Adds only what still fits under the limit: with 65,000 bytes kept, 536 more are taken. The
  // first piece, appended whole by Feed, can already exceed it, and then nothing is added.
  kept_.append(bytes.substr(0, kTextSniffBytes - std::min(kept_.size(), kTextSniffBytes)));
  const bool enough = last || kept_.size() >= kTextSniffBytes;
  if (kind_ == Kind::kJson) {
    if (HoldsGeoJsonType(kept_)) return InputFormat::kGeoJson;
    return enough ? InputFormat::kOther : InputFormat::kUndecided;
  }
  assert(kind_ == Kind::kText);
  std::string_view text = kept_;
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  const std::size_t line_end = text.find('\n');
  // A part of a header such as "name,la" must not be judged early, since the answer for text is
  // final; at the limit or the end, the whole text serves as the line.
  if (line_end == std::string_view::npos && !enough) return InputFormat::kUndecided;
  std::string_view line = text.substr(0, line_end);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return IsCsvHeader(line) ? InputFormat::kCsv : InputFormat::kOther;
}

InputFormat DetectInputFormat(std::string_view head, bool whole) {
  FormatDetector detector;
  return detector.Feed(head, whole);
}

}  // namespace wegplot::gpx
