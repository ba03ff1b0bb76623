// Tells what a file holds by its content, whatever it is called: a GPX
// document, one of the other formats of positions that users are told to
// convert first, or anything else (read as a GPS text dump). GPX is told
// by expat, with the reader's own namespace rule (expat_parser.h): the
// root element is gpx in a GPX namespace or in none. The prolog before it
// may be of any length; the bytes are fed as they come, and what has been
// fed need not be kept.
//
//   "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">"   -> kGpx
//   "<o:gpx xmlns:o=\"urn:other\">"                      -> kOther
//   "<?xml version=\"1.0\"?><kml xmlns=\"...\">"         -> kKml
//   "{\"type\": \"FeatureCollection\", ..."              -> kGeoJson
//   "name,lat,lon\n"                                     -> kCsv
//   "T  N36 12.000 W115 18.000"                          -> kOther
//   "<?xml vers" (and more may follow)                   -> kUndecided
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct XML_ParserStruct;  // expat's parser, kept out of this header

namespace wegplot::gpx {

enum class InputFormat { kGpx, kKml, kTcx, kGeoJson, kCsv, kFit, kOther, kUndecided };

// A format that wegplot does not draw but names: "KML", "a FIT file", ...;
// empty for kGpx, kOther and kUndecided.
std::string_view FormatNoun(InputFormat format);

// Texts that are not XML are told from their first bytes: a JSON text
// within this many, a CSV header line within this many.
inline constexpr std::size_t kTextSniffBytes = 64 * 1024;

class FormatDetector {
 public:
  FormatDetector();
  ~FormatDetector();
  FormatDetector(const FormatDetector&) = delete;
  FormatDetector& operator=(const FormatDetector&) = delete;

  // The next bytes of the input; `last`: nothing follows them (then the
  // answer is never kUndecided). Once decided, the answer stays.
  InputFormat Feed(std::string_view bytes, bool last);
  InputFormat Decided() const { return decided_; }

 private:
  enum class Kind { kUnknown, kXml, kJson, kText };
  InputFormat FeedXml(std::string_view bytes, bool last);
  InputFormat FeedKept(std::string_view bytes, bool last);
  // expat's start-element handler.
  static void Start(void* self, const char* name, const char** attributes);

  Kind kind_ = Kind::kUnknown;
  XML_ParserStruct* parser_ = nullptr;
  InputFormat root_ = InputFormat::kUndecided;
  // The first bytes, until the kind is known, and for JSON and text the
  // bytes that decide (at most kTextSniffBytes).
  std::string kept_;
  InputFormat decided_ = InputFormat::kUndecided;
};

// The same for one whole head: `whole` when nothing follows it.
InputFormat DetectInputFormat(std::string_view head, bool whole);

}  // namespace wegplot::gpx
