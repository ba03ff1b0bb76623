#include "gpx/gpx_detection.h"

#include <string>

namespace wegplot::gpx {

namespace {

// The document's characters as far as the prolog needs them: one byte a
// character for UTF-8 (and every one-byte encoding), the low byte of each
// 16-bit unit for UTF-16. A unit beyond ASCII becomes 0xFF, which no name
// of the prolog's markup holds.
std::string PrologCharacters(std::string_view head) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  std::size_t start = 0;
  int utf16 = 0;  // 0: no; 1: little-endian; 2: big-endian
  if (head.size() >= 3 && head.substr(0, 3) == "\xEF\xBB\xBF") {
    start = 3;
  } else if (head.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    start = 2, utf16 = 1;
  } else if (head.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
    start = 2, utf16 = 2;
  } else if (head.size() >= 2 && byte(0) == '<' && byte(1) == 0) {
    utf16 = 1;
  } else if (head.size() >= 2 && byte(0) == 0 && byte(1) == '<') {
    utf16 = 2;
  }
  if (utf16 == 0) return std::string(head.substr(start));
  std::string text;
  for (std::size_t i = start; i + 1 < head.size(); i += 2) {
    const unsigned low = utf16 == 1 ? byte(i) : byte(i + 1);
    const unsigned high = utf16 == 1 ? byte(i + 1) : byte(i);
    text.push_back(high == 0 && low < 0x80 ? static_cast<char>(low) : '\xFF');
  }
  return text;
}

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where a name ends: at a blank, "/", ">" or the end of the text.
std::size_t NameEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && !IsXmlBlank(text[from]) && text[from] != '/' &&
         text[from] != '>') {
    ++from;
  }
  return from;
}

// The end of a document type declaration that starts at `from`: past its
// ">", which may follow an internal subset in brackets; quoted texts are
// passed over whole. npos when the text ends first.
std::size_t DoctypeEnd(std::string_view text, std::size_t from) {
  int brackets = 0;
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

GpxDetection DetectGpx(std::string_view head, bool whole) {
  const std::string characters = PrologCharacters(head);
  const std::string_view text = characters;
  const GpxDetection short_of_text = whole ? GpxDetection::kNotGpx : GpxDetection::kUndecided;
  std::size_t at = 0;
  for (;;) {
    while (at < text.size() && IsXmlBlank(text[at])) ++at;
    if (at == text.size()) return short_of_text;
    if (text[at] != '<') return GpxDetection::kNotGpx;
    const std::string_view rest = text.substr(at);
    // Too little to tell markup from markup: "<", "<!", "<!-", "<!DOC".
    if (std::string_view("<!DOCTYPE").starts_with(rest) ||
        std::string_view("<!--").starts_with(rest)) {
      return short_of_text;
    }
    std::size_t end = std::string_view::npos;
    if (rest.starts_with("<?")) {
      end = text.find("?>", at + 2);
      if (end != std::string_view::npos) end += 2;
    } else if (rest.starts_with("<!--")) {
      end = text.find("-->", at + 4);
      if (end != std::string_view::npos) end += 3;
    } else if (rest.starts_with("<!DOCTYPE")) {
      end = DoctypeEnd(text, at + 9);
    } else {
      // The root element's start tag: its name, then a blank, "/" or ">".
      const std::size_t name_end = NameEnd(text, at + 1);
      if (name_end == text.size()) return short_of_text;
      std::string_view name = text.substr(at + 1, name_end - at - 1);
      if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
        name.remove_prefix(colon + 1);
      }
      return name == "gpx" ? GpxDetection::kGpx : GpxDetection::kNotGpx;
    }
    if (end == std::string_view::npos) return short_of_text;
    at = end;
  }
}

}  // namespace wegplot::gpx
