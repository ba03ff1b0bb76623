/*
 * Checks that format detection and the GPX reader accept the same root elements, and that element
 * names are reduced to their local part only in the GPX namespaces. Each root is built into a
 * small complete document, which goes to detection as text and to the reader as a file.
 */
#include "gpx/expat_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "gpx/gpx_detection.h"
#include "gpx/gpx_reader.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot::gpx {
namespace {

// Ignores the content, since the test only asks whether the reader gets through the document.
struct NoEvents : GpxEvents {
  void OnWaypoint(const GpxPoint&) override {}
  void OnRoute(const GpxRoute&) override {}
  void OnRoutePoint(const GpxPoint&) override {}
  void OnTrack(const GpxTrack&) override {}
  void OnTrackPoint(const GpxPoint&) override {}
};

// The detection and the reader go by one rule: what one takes for GPX the
// other reads, and what one refuses the other does not take.
TEST(GpxRootRule, DetectionAndReaderAgree) {
  // The namespace counts, not the prefix, and it must match in full: GPX/1/11 is refused though it
  // begins with GPX/1/1. The local name counts too, so kml in a GPX namespace is refused.
  const struct {
    const char* root;
    bool gpx;
  } cases[] = {
      {"<gpx>", true},
      {"<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">", true},
      {"<gpx xmlns=\"http://www.topografix.com/GPX/1/0\">", true},
      {"<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\">", true},
      {"<o:gpx xmlns:o=\"urn:other\">", false},
      {"<gpx xmlns=\"urn:other\">", false},
      {"<gpx xmlns=\"http://www.topografix.com/GPX/1/2\">", false},
      {"<gpx xmlns=\"http://www.topografix.com/GPX/1/11\">", false},
      {"<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" xmlns=\"urn:x\">", true},
      {"<kml xmlns=\"http://www.topografix.com/GPX/1/1\">", false},
  };
  testing::ScratchDir dir;
  for (const auto& c : cases) {
    const std::string root(c.root);
    // The closing tag must repeat the prefix, "<g:gpx ..." giving "</g:gpx>"; otherwise the reader
    // would fail on malformed XML and not on the root.
    const std::string end = "</" + root.substr(1, root.find_first_of(" >") - 1) + ">";
    const std::string document = "<?xml version=\"1.0\"?>\n" + root + end + "\n";
    EXPECT_EQ(DetectInputFormat(document, true) == InputFormat::kGpx, c.gpx) << c.root;
    testing::WriteFile("in.gpx", document);
    NoEvents events;
    Diagnostics diag;
    diag.fd = -1;
    const int code = testing::CodeOf([&] { ReadGpxFile("in.gpx", events, diag); });
    EXPECT_EQ(code == 0, c.gpx) << c.root << " " << diag.failure_text;
  }
}

// A namespace and a local name are parted by a space. A name without one comes back whole, even
// "hello", which starts with the same letter as the http namespaces; a foreign namespace gives
// null.
TEST(GpxLocalName, OfEachNamespace) {
  EXPECT_STREQ(GpxLocalName("http://www.topografix.com/GPX/1/0 trkpt"), "trkpt");
  EXPECT_STREQ(GpxLocalName("http://www.topografix.com/GPX/1/1 ele"), "ele");
  EXPECT_STREQ(GpxLocalName("ele"), "ele");
  EXPECT_STREQ(GpxLocalName("hello"), "hello");
  EXPECT_EQ(GpxLocalName("urn:other gpx"), nullptr);
  EXPECT_EQ(GpxLocalName("http://example.com gpx"), nullptr);
  EXPECT_EQ(GpxLocalName("http://www.topografix.com/GPX/1/2 gpx"), nullptr);
}

}  // namespace
}  // namespace wegplot::gpx
