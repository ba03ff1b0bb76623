#include "gpx/gpx_detection.h"

#include <gtest/gtest.h>

#include <string>

namespace wegplot::gpx {
namespace {

// UTF-16 of an ASCII text: each byte followed (little-endian) or preceded
// by a zero.
std::string Utf16(std::string_view text, bool little_endian) {
  std::string out;
  for (char c : text) {
    if (little_endian) {
      out += c, out += '\0';
    } else {
      out += '\0', out += c;
    }
  }
  return out;
}

using F = InputFormat;

TEST(DetectInputFormat, WholeHeads) {
  struct Case {
    std::string head;
    InputFormat expected;
  } cases[] = {
      {"<gpx version=\"1.1\">", F::kGpx},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx>", F::kGpx},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><gpx/>", F::kGpx},
      {"  \n\t<gpx\nversion=\"1.0\">", F::kGpx},
      {"<!-- <kml> --><?pi x?><g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\">", F::kGpx},
      {"<gpx xmlns=\"http://www.topografix.com/GPX/1/0\">", F::kGpx},
      {"<!DOCTYPE gpx [<!ENTITY a \"]>\">]><gpx>", F::kGpx},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><gpx>", F::kGpx},
      // Whether the rest is well-formed is the reader's to say.
      {"<gpx><trk></gpx>", F::kGpx},
      {"\xFF\xFE" + Utf16("<?xml version=\"1.0\"?><gpx>", true), F::kGpx},
      {"\xFE\xFF" + Utf16("<gpx>", false), F::kGpx},
      {Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><gpx>", true), F::kGpx},
      // The reader's namespace rule: gpx in another namespace is no GPX,
      // and a prefix without its declaration is no XML.
      {"<o:gpx xmlns:o=\"urn:other\">", F::kOther},
      {"<gpx xmlns=\"http://www.topografix.com/GPX/1/2\">", F::kOther},
      {"<g:gpx>", F::kOther},
      {"T  N36 12.000 W115 18.000 x\r\n", F::kOther},
      {"N36 12.000 W115 18.000 <gpx>", F::kOther},
      {"<gpxx>", F::kOther},
      {"<GPX>", F::kOther},
      {"<!-- <gpx> -->", F::kOther},
      {"<?xml version=\"1.0\"?>", F::kOther},
      {"", F::kOther},
      {"<gpx", F::kOther},
      // The formats told by name.
      {"<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\">", F::kKml},
      {"<kml>", F::kKml},
      {"<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/"
       "TrainingCenterDatabase/v2\">", F::kTcx},
      {" {\"type\": \"FeatureCollection\", \"features\": []}", F::kGeoJson},
      {"{\n  \"name\": \"x\",\n  \"type\" :\"Feature\"}", F::kGeoJson},
      {"{\"type\": \"car\"}", F::kOther},
      {"name,lat,lon\r\nA,1,2\r\n", F::kCsv},
      {"\xEF\xBB\xBF\"Latitude\";\"Longitude\";\"Time\"\n", F::kCsv},
      {"lat\tlng", F::kCsv},
      {"lat,elevation\n", F::kOther},
      {"Latitude and longitude of my trip\r\nT  N36 12.000 W115 18.000 x\r\n", F::kOther},
      {std::string("\x0E\x10\x2B\x08\x10\x00\x00\x00.FIT\x00\x00", 14), F::kFit},
      {std::string("\x0C\x10\x2B\x08\x10\x00\x00\x00.FIT", 12), F::kFit},
      {std::string("\x0C\x10\x2B\x08", 4), F::kOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectInputFormat(c.head, true), c.expected) << c.head;
  }
}

// A head cut anywhere inside the prolog or the root's start tag cannot tell
// yet; one cut after the tag's end can. A dump waits for its first line.
TEST(DetectInputFormat, CutHeadsWaitForMore) {
  const std::string document = "<?xml version=\"1.0\"?>\n<!-- a -->\n<!DOCTYPE gpx>\n<gpx>";
  for (std::size_t cut = 0; cut < document.size(); ++cut) {
    const std::string head = document.substr(0, cut);
    const InputFormat expected =
        cut > document.find("<gpx") + 4 ? F::kGpx : F::kUndecided;
    EXPECT_EQ(DetectInputFormat(head, false), expected) << head;
  }
  EXPECT_EQ(DetectInputFormat("W  RIVER", false), F::kUndecided);
  EXPECT_EQ(DetectInputFormat("W  RIVER\r\n", false), F::kOther);
}

// Fed in pieces, a prolog of any length: 100 KiB of comment before the
// root, and the answer stays once given.
TEST(FormatDetector, LongPrologInPieces) {
  const std::string document = "<?xml version=\"1.0\"?>\n<!--" + std::string(100 * 1024, 'x') +
                               "-->\n<gpx version=\"1.1\"><trk/></gpx>\n";
  for (std::size_t piece : {1000u, 4096u, 65536u}) {
    FormatDetector detector;
    InputFormat seen = F::kUndecided;
    std::size_t at = 0;
    for (; at < document.size() && seen == F::kUndecided; at += piece) {
      seen = detector.Feed(std::string_view(document).substr(at, piece), false);
    }
    EXPECT_EQ(seen, F::kGpx) << piece;
    EXPECT_GT(at, document.find("<gpx")) << piece;
    EXPECT_EQ(detector.Feed("<junk", true), F::kGpx);
  }
}

}  // namespace
}  // namespace wegplot::gpx
