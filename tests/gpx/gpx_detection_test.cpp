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

TEST(DetectGpx, WholeHeads) {
  struct Case {
    std::string head;
    GpxDetection expected;
  } cases[] = {
      {"<gpx version=\"1.1\">", GpxDetection::kGpx},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx>", GpxDetection::kGpx},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><gpx/>", GpxDetection::kGpx},
      {"  \n\t<gpx\nversion=\"1.0\">", GpxDetection::kGpx},
      {"<!-- <kml> --><?pi x?><g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\">",
       GpxDetection::kGpx},
      {"<!DOCTYPE gpx [<!ENTITY a \"]>\">]><gpx>", GpxDetection::kGpx},
      // Whether the rest is well-formed is the reader's to say.
      {"<gpx><trk></gpx>", GpxDetection::kGpx},
      {"\xFF\xFE" + Utf16("<?xml version=\"1.0\"?><gpx>", true), GpxDetection::kGpx},
      {"\xFE\xFF" + Utf16("<gpx>", false), GpxDetection::kGpx},
      {Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><gpx>", true), GpxDetection::kGpx},
      {"T  N36 12.000 W115 18.000 x\r\n", GpxDetection::kNotGpx},
      {"N36 12.000 W115 18.000 <gpx>", GpxDetection::kNotGpx},
      {"<?xml version=\"1.0\"?><kml>", GpxDetection::kNotGpx},
      {"<gpxx>", GpxDetection::kNotGpx},
      {"<GPX>", GpxDetection::kNotGpx},
      {"<!-- <gpx> -->", GpxDetection::kNotGpx},
      {"<?xml version=\"1.0\"?>", GpxDetection::kNotGpx},
      {"", GpxDetection::kNotGpx},
      {"<gpx", GpxDetection::kNotGpx},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectGpx(c.head, true), c.expected) << c.head;
  }
}

// A head cut anywhere inside the prolog or the root's name cannot tell
// yet; one cut after the root's name can.
TEST(DetectGpx, CutHeadsWaitForMore) {
  const std::string document = "<?xml version=\"1.0\"?>\n<!-- a -->\n<!DOCTYPE gpx>\n<gpx>";
  for (std::size_t cut = 0; cut < document.size(); ++cut) {
    const std::string head = document.substr(0, cut);
    const GpxDetection expected = cut > document.find("<gpx") + 4
                                      ? GpxDetection::kGpx
                                      : GpxDetection::kUndecided;
    EXPECT_EQ(DetectGpx(head, false), expected) << head;
  }
  EXPECT_EQ(DetectGpx("W", false), GpxDetection::kNotGpx);
}

}  // namespace
}  // namespace wegplot::gpx
