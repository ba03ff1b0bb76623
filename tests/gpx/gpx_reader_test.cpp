/*
 * Runs the GPX reader over documents built as strings and compares the events it reports, or its
 * failure code and text, with what is expected. The documents come from a scratch file or a pipe,
 * and a Recorder takes the events in, flattening each into one string so that a whole run compares
 * as a vector. Documents that should read mostly go through Read. Tests of failures call the
 * reader under CodeOf with their own Recorder and Diagnostics, since they look at the failure text
 * or at events delivered before the failure. Expected positions count lines and columns from 1, so
 * an edit to a document's text shifts them.
 */
#include "gpx/gpx_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot::gpx {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

constexpr const char* kHead11 = "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">";

// Every event as one text: "wpt@LINE lat,lon name|desc|cmt|ele|time",
// "rte@LINE name #number", "trk@LINE name"; a missing lat or lon is "?".
struct Recorder : GpxEvents {
  std::vector<std::string> events;
  int fail_at = -1;  // raise Failure{61} at this event

  // The has_ flags decide between a value and "?", so a missing coordinate stays distinct from an
  // empty one. Description is put before comment, whatever their order in the file. The result is
  // a string of its own and refers to nothing in p after the call.
  void Point(const char* kind, const GpxPoint& p) {
    Add(std::string(kind) + "@" + std::to_string(p.line) + " " +
        (p.has_latitude ? p.latitude : "?") + "," + (p.has_longitude ? p.longitude : "?") + " " +
        p.name + "|" + p.description + "|" + p.comment + "|" + p.elevation + "|" + p.time);
  }
  void Add(std::string event) {
    // Checked before the push, so the event that raises is not recorded: with fail_at = 1 the
    // first event is kept and the second raises, leaving one. The default -1 matches no count.
    if (static_cast<int>(events.size()) == fail_at) Raise(kDiskFull);
    events.push_back(std::move(event));
  }
  void OnWaypoint(const GpxPoint& p) override { Point("wpt", p); }
  void OnRoutePoint(const GpxPoint& p) override { Point("rtept", p); }
  void OnTrackPoint(const GpxPoint& p) override { Point("trkpt", p); }
  // The number is part of a route's text but not of a track's, so the expectations below say
  // nothing about track numbers.
  void OnRoute(const GpxRoute& r) override {
    Add("rte@" + std::to_string(r.line) + " " + r.name + " #" + r.number);
  }
  void OnTrack(const GpxTrack& t) override {
    Add("trk@" + std::to_string(t.line) + " " + t.name);
  }
};

// Nothing here catches a failure or looks at diag, so this suits only documents that are expected
// to read to the end.
std::vector<std::string> Read(std::string_view document) {
  ScratchDir dir;
  WriteFile("in.gpx", document);
  Recorder recorder;
  Diagnostics diag;
  ReadGpxFile("in.gpx", recorder, diag);
  return recorder.events;
}

using Events = std::vector<std::string>;

TEST(GpxReader, GivesTheKindsInFileOrderWithTheirTexts) {
  const Events events = Read(std::string(kHead11) + R"(
<metadata><name>not a point</name></metadata>
<wpt lat="40.25" lon="-75.5"><ele>12</ele><time>2026-06-14T08:00:00Z</time>
  <name>RIVER</name><cmt>c</cmt><desc>d</desc><link href="x"><text>link text</text></link>
  <extensions><name>extension name</name></extensions></wpt>
<trk><name>Day 1</name><number>4</number>
  <trkseg><trkpt lat="1" lon="2"/><trkpt lat="3"><ele>5</ele></trkpt></trkseg>
  <trkseg><trkpt lon="4"/></trkseg></trk>
<rte><name>LAKE</name><number>3</number><rtept lat="5" lon="6"><name>A</name></rtept></rte>
<rte><name>EMPTY</name></rte>
<trk><name>no segment</name></trk>
<wpt lat="7" lon="8"/>
</gpx>)");
  const Events expected = {
      "wpt@3 40.25,-75.5 RIVER|d|c|12|2026-06-14T08:00:00Z",
      "trk@6 Day 1",
      "trkpt@7 1,2 ||||",
      "trkpt@7 3,? |||5|",
      "trkpt@8 ?,4 ||||",
      "rte@9 LAKE #3",
      "rtept@9 5,6 A||||",
      "rte@10 EMPTY #",
      "trk@11 no segment",
      "wpt@12 7,8 ||||",
  };
  EXPECT_EQ(events, expected);
}

// No namespace, GPX 1.0 and GPX 1.1 all count as GPX, and the choice is made per element: a trk
// with xmlns="" is still taken under a GPX 1.1 root. Anything inside an element that is passed
// over is passed over too, even if it is itself in a GPX namespace.
TEST(GpxReader, MatchesElementsByNamespaceWhateverThePrefix) {
  struct Case {
    const char* what;
    const char* document;
    Events events;
  };
  const Case cases[] = {
      {"GPX 1.0 namespace",
       "<gpx xmlns=\"http://www.topografix.com/GPX/1/0\"><wpt lat=\"1\" lon=\"2\"><name>A</name>"
       "</wpt></gpx>",
       {"wpt@1 1,2 A||||"}},
      {"no namespace", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>", {"wpt@1 1,2 ||||"}},
      {"a prefix bound to GPX 1.1",
       "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:wpt lat=\"1\" lon=\"2\">"
       "<g:name>A</g:name></g:wpt></g:gpx>",
       {"wpt@1 1,2 A||||"}},
      {"elements of other namespaces passed over with their content",
       "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:x=\"urn:x\">"
       "<x:wpt lat=\"9\" lon=\"9\"/><wpt lat=\"1\" lon=\"2\"><x:name>X</x:name><name>A</name>"
       "</wpt><x:trk><trkseg><trkpt lat=\"9\" lon=\"9\"/></trkseg></x:trk></gpx>",
       {"wpt@1 1,2 A||||"}},
      {"a GPX element inside another namespace's element",
       "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><extensions><wpt lat=\"9\" lon=\"9\"/>"
       "</extensions></gpx>",
       {}},
      {"a default namespace undone inside, and another declared",
       "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk xmlns=\"\"><trkseg>"
       "<trkpt lat=\"1\" lon=\"2\"/></trkseg></trk><wpt lat=\"9\" lon=\"9\" xmlns=\"urn:x\"/></gpx>",
       {"trk@1 ", "trkpt@1 1,2 ||||"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.document), c.events) << c.what;
}

TEST(GpxReader, TextsAreJoinedAcrossMarkupAndCutAtACharacterBoundary) {
  // The leading one-byte "a" puts every two-byte character at an odd offset, so a cut at an even
  // kMaxTextBytes would fall in the middle of one. The expected name is therefore one byte shorter
  // than the limit.
  const std::string long_name = "a" + [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "\xc3\xa4";  // ä
    return s;
  }();
  // The text of the nested b element is left out while the pieces around it are joined, giving
  // "abe&f". The carriage return is written as a character reference because XML turns a literal
  // one into a newline; it must survive at the end of the text.
  const Events events =
      Read(std::string(kHead11) + "<wpt lat=\"1\" lon=\"2\"><name>" + long_name +
           "</name><desc>ab<b>cd</b>e&amp;f&#13;</desc></wpt></gpx>");
  ASSERT_EQ(events.size(), 1u);
  const std::string expected_name = long_name.substr(0, kMaxTextBytes - 1);
  EXPECT_EQ(events[0], "wpt@1 1,2 " + expected_name + "|abe&f\r|||");
}

TEST(GpxReader, StreamsFilesLargerThanOneChunk) {
  std::string document = std::string(kHead11) + "\n<trk><trkseg>\n";
  const int points = 3000;
  for (int i = 0; i < points; ++i) {
    // Each point takes about 80 bytes, so 3000 of them make roughly 240 kB and chunk borders fall
    // at varying places within the markup.
    document += "<trkpt lat=\"1." + std::to_string(i) + "\" lon=\"2\"><desc>" +
                std::string(30, 'x') + "</desc></trkpt>\n";
  }
  document += "</trkseg></trk></gpx>\n";
  // Guards the test itself: if the chunk size grows, this stops the test from passing without
  // crossing several chunks.
  ASSERT_GT(document.size(), 2 * kGpxReadChunk);
  const Events events = Read(document);
  ASSERT_EQ(events.size(), points + 1u);
  EXPECT_EQ(events.back(), "trkpt@" + std::to_string(points + 2) + " 1." +
                               std::to_string(points - 1) + ",2 |" + std::string(30, 'x') + "|||");
}

TEST(GpxReader, ReadsDeclaredOneByteEncodings) {
  struct Case {
    const char* encoding;
    const char* name_bytes;
    const char* utf8;
  };
  // Byte 0x80 is the euro sign in windows-1252 but a control character in ISO-8859-1, so the two
  // must not be treated alike. The ISO-8859-2 literal is split because a "d" directly after \xf3
  // would be read as another hex digit.
  const Case cases[] = {
      {"ISO-8859-1", "M\xfchle", "Mühle"},
      {"windows-1252", "\x80 5", "€ 5"},
      {"ISO-8859-2", "\xa3\xf3" "d\xbc", "Łódź"},
  };
  for (const Case& c : cases) {
    const Events events = Read(std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding +
                               "\"?><gpx><wpt lat=\"1\" lon=\"2\"><name>" + c.name_bytes +
                               "</name></wpt></gpx>");
    EXPECT_EQ(events, Events{std::string("wpt@1 1,2 ") + c.utf8 + "||||"}) << c.encoding;
  }
}

TEST(GpxReader, FailuresNameTheFileAndWhere) {
  struct Case {
    const char* what;
    std::string document;  // empty: no file at all
    int code;
    std::string text;
  };
  // Columns point at the offending token: in the undefined entity case, 5 bytes of gpx, 21 of wpt
  // and 6 of name come first, so the entity starts at column 33. A wrong root is reported without
  // a position. The "empty file" holds one blank, since an empty document here means that no file
  // is written.
  const Case cases[] = {
      {"mismatched tag", "<gpx>\n<wpt lat=\"1\" lon=\"2\">\n</trk></gpx>", kGpxMalformed,
       "in.gpx:3:3: mismatched tag"},
      {"empty file", " ", kGpxMalformed, "in.gpx:1:2: no element found"},
      {"not XML at all", "lat,lon\n1,2\n", kGpxMalformed, "in.gpx:1:1: syntax error"},
      {"undefined entity", "<gpx><wpt lat=\"1\" lon=\"2\"><name>&nbsp;</name></wpt></gpx>",
       kGpxMalformed, "in.gpx:1:33: undefined entity"},
      {"a many-byte encoding", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><gpx/>",
       kGpxMalformed, "in.gpx:1:31: unknown encoding"},
      {"unbound prefix", "<gpx>\n<q:wpt lat=\"1\" lon=\"2\"/></gpx>", kGpxMalformed,
       "in.gpx:2:1: unbound prefix"},
      {"a prefix undeclared", "<gpx>\n<wpt xmlns:a=\"\" lat=\"1\" lon=\"2\"/></gpx>", kGpxMalformed,
       "in.gpx:2:1: must not undeclare prefix"},
      {"one attribute twice through two prefixes",
       "<gpx>\n<wpt xmlns:a=\"urn:a\" xmlns:b=\"urn:a\" a:x=\"1\" b:x=\"2\"/></gpx>", kGpxMalformed,
       "in.gpx:2:1: duplicate attribute"},
      {"another root", "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><wpt/></kml>",
       kGpxMalformed, "in.gpx: not a GPX file: its root element is <kml>"},
      {"missing file", "", kGpxInputFailure, "in.gpx: No such file or directory"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that the missing file case does not find an in.gpx written
    // by an earlier one.
    ScratchDir dir;
    if (!c.document.empty()) WriteFile("in.gpx", c.document);
    Recorder recorder;
    Diagnostics diag;
    EXPECT_EQ(testing::CodeOf([&] { ReadGpxFile("in.gpx", recorder, diag); }), c.code) << c.what;
    EXPECT_EQ(diag.failure_text, c.text) << c.what;
  }
  ScratchDir dir;
  Recorder recorder;
  Diagnostics diag;
  // The path exists but cannot be read as a file, so this must give the input failure code and not
  // the one for malformed XML.
  EXPECT_EQ(testing::CodeOf([&] { ReadGpxFile(".", recorder, diag); }), kGpxInputFailure);
  EXPECT_EQ(diag.failure_text, ".: Is a directory");
}

// The limits that bound the reader's memory, each refused one past it
// with where; at the limit, and beyond it where nothing is held (whitespace,
// texts passed over), a file is read as usual.
TEST(GpxReader, RefusesWhatGoesBeyondItsLimits) {
  const std::string head = std::string(kHead11) + "\n";
  // Its point END comes after the body, so seeing it as the last event shows that the reader went
  // on past the body and did not merely stop without failing.
  const std::string tail = "<wpt lat=\"1\" lon=\"2\"><name>END</name></wpt></gpx>";
  // Opens depth elements inside one another and closes them in reverse. With "a" each start tag is
  // 3 bytes, so for depth 256 the innermost starts at column 255 * 3 + 1 = 766; counting gpx it is
  // the 257th level, the one refused.
  auto nested = [](std::size_t depth, const std::string& name) {
    std::string open, close;
    for (std::size_t i = 0; i < depth; ++i) {
      open += "<" + name + ">";
      close = "</" + name + ">" + close;
    }
    return open + close;
  };
  // One element that declares count different prefixes, each bound to a different URI, so all of
  // them are in force at the same time.
  auto namespaces = [](std::size_t count) {
    std::string declarations;
    for (std::size_t i = 0; i < count; ++i) {
      declarations += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
    }
    return "<x" + declarations + "/>";
  };
  // This and name are exactly at their limits; the cases add a single byte to go over. The blanks
  // are three times the text limit and must still be accepted, both before a text and between
  // elements.
  const std::string mib(kMaxGpxTextBytes, 'x');
  const std::string name(kMaxGpxNameBytes, 'n');
  const std::string blanks(3 * kMaxGpxTextBytes, ' ');
  struct Case {
    const char* what;
    std::string body;  // between the head and the tail
    std::string text;  // the failure's; empty: read to the end
  };
  const Case cases[] = {
      // <gpx> is the first of the 256.
      {"256 deep", nested(kMaxGpxDepth - 1, "a"), ""},
      {"257 deep", nested(kMaxGpxDepth, "a"), "in.gpx:2:766: elements nested deeper than 256"},
      {"an attribute of 1 MiB", "<x a=\"" + mib + "\"/>", ""},
      {"an attribute of 1 MiB and a byte", "<x a=\"" + mib + "x\"/>",
       "in.gpx:2:1: an attribute longer than 1 MiB"},
      {"a text of 1 MiB and whitespace",
       "<wpt lat=\"1\" lon=\"2\"><name>\n" + blanks + mib + "</name></wpt>", ""},
      {"a text of 1 MiB and a byte", "<wpt lat=\"1\" lon=\"2\"><desc>" + mib + "x</desc></wpt>",
       "in.gpx:2:22: a text longer than 1 MiB"},
      {"a text passed over", "<metadata><desc>" + mib + mib + "</desc></metadata>", ""},
      {"whitespace", blanks, ""},
      {"names of 2 KiB", "<" + name + " " + name + "=\"1\"/>", ""},
      {"an element name longer", "<" + name + "n/>",
       "in.gpx:2:1: an element name longer than 2 KiB"},
      {"an attribute name longer", "<x " + name + "n=\"1\"/>",
       "in.gpx:2:1: an attribute name longer than 2 KiB"},
      {"a namespace longer", "<x xmlns:a=\"" + name + "n\"/>",
       "in.gpx:2:1: a namespace longer than 2 KiB"},
      // The head declares one.
      {"256 namespaces", namespaces(kMaxGpxNamespaces - 1), ""},
      {"257 namespaces", namespaces(kMaxGpxNamespaces),
       "in.gpx:2:1: more than 256 namespaces declared at once"},
      {"a comment longer than 2 MiB", "<!--" + std::string(kMaxGpxMarkupBytes - 6, 'x') + "x-->",
       "in.gpx:2:1: a tag, comment or processing instruction longer than 2 MiB"},
      {"one tag of many attributes", "<x" + [] {
         std::string attributes;
         // The names differ because a repeated attribute would be malformed for another reason.
         // Each name is short and each value empty, so the limits on names and attribute values
         // are not reached and only the size of the whole tag can be what is refused.
         for (int i = 0; attributes.size() <= kMaxGpxMarkupBytes; ++i) {
           attributes += " a" + std::to_string(i) + "=\"\"";
         }
         return attributes;
       }() + "/>",
       "in.gpx:2:1: a tag, comment or processing instruction longer than 2 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFile("in.gpx", head + c.body + "\n" + tail);
    Recorder recorder;
    Diagnostics diag;
    const int code = testing::CodeOf([&] { ReadGpxFile("in.gpx", recorder, diag); });
    EXPECT_EQ(diag.failure_text, c.text);
    if (c.text.empty()) {
      EXPECT_EQ(code, 0);
      ASSERT_FALSE(recorder.events.empty());
      EXPECT_EQ(recorder.events.back().substr(0, 4), "wpt@");
      EXPECT_EQ(recorder.events.back().substr(recorder.events.back().find(' ')), " 1,2 END||||");
    } else {
      EXPECT_EQ(code, kGpxMalformed);
    }
  }
  // Declarations of a document's own stay in memory however many there
  // are: refused; a DOCTYPE that only names its DTD is read.
  EXPECT_EQ(Read("<!DOCTYPE gpx SYSTEM \"gpx.dtd\">" + head + tail).size(), 1u);
  ScratchDir dir;
  WriteFile("in.gpx", "<!DOCTYPE gpx [\n<!ENTITY a \"b\">]>" + head + tail);
  Recorder recorder;
  Diagnostics diag;
  EXPECT_EQ(testing::CodeOf([&] { ReadGpxFile("in.gpx", recorder, diag); }), kGpxMalformed);
  EXPECT_EQ(diag.failure_text, "in.gpx:1:15: a DOCTYPE with declarations of its own is not read");
}

TEST(GpxReader, ReadsFromAPipe) {
  const std::string document = std::string(kHead11) + "<wpt lat=\"1\" lon=\"2\"/></gpx>";
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The whole document is written before anything reads it, in the same thread. That works because
  // its 89 bytes fit in the pipe's buffer; a document larger than the buffer would block here. The
  // write end is closed next, since the reader would otherwise wait for more instead of seeing the
  // end.
  ASSERT_EQ(::write(ends[1], document.data(), document.size()),
            static_cast<ssize_t>(document.size()));
  ::close(ends[1]);
  Recorder recorder;
  Diagnostics diag;
  // The path leads to the pipe's read end, so the reader gets an input that cannot be sought and
  // has no size to ask for.
  ReadGpxFile("/dev/fd/" + std::to_string(ends[0]), recorder, diag);
  ::close(ends[0]);
  EXPECT_EQ(recorder.events, Events{"wpt@1 1,2 ||||"});
}

// Bytes already taken from a pipe (to tell what it holds) come first; the
// events and the failure positions are those of the whole file, wherever
// the head ends, a split character or tag included.
TEST(GpxReader, ReadsADescriptorWhoseHeadWasTakenAlready) {
  const std::string document = std::string(kHead11) +
                               "\n<wpt lat=\"1\" lon=\"2\"><name>St\xC3\xA9</name></wpt>\n"
                               "<wpt lat=\"3\" lon=\"4\"></trk></gpx>";
  // The head takes 61 bytes and a newline, so 70 falls in the first wpt's start tag, after "<wpt
  // lat", and 90 inside its name, after "S". The two ends leave either nothing taken beforehand or
  // nothing in the pipe.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{70}, std::size_t{90},
                          document.size()}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string rest = document.substr(cut);
    ASSERT_EQ(::write(ends[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(ends[1]);
    Recorder recorder;
    Diagnostics diag;
    const int code = testing::CodeOf([&] {
      // The name given here replaces a path in the failure text. The test closes the read end
      // itself after the call.
      ReadGpxDescriptor(ends[0], "standard input", std::string_view(document).substr(0, cut),
                        recorder, diag);
    });
    ::close(ends[0]);
    EXPECT_EQ(code, kGpxMalformed) << cut;
    EXPECT_EQ(diag.failure_text, "standard input:3:24: mismatched tag") << cut;
    EXPECT_EQ(recorder.events, Events{"wpt@2 1,2 St\xC3\xA9||||"}) << cut;
  }
}

TEST(GpxReader, AFailureOfTheEventsPassesThroughUnchanged) {
  ScratchDir dir;
  // Three points, so the failure raised at the second comes while there is still input left to
  // read.
  WriteFile("in.gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/><wpt lat=\"3\" lon=\"4\"/><wpt/></gpx>");
  Recorder recorder;
  recorder.fail_at = 1;
  Diagnostics diag;
  EXPECT_EQ(testing::CodeOf([&] { ReadGpxFile("in.gpx", recorder, diag); }), kDiskFull);
  EXPECT_EQ(recorder.events.size(), 1u);
  // The failure is the sink's own, so the reader must not describe it as a fault at some position
  // in the file.
  EXPECT_EQ(diag.failure_text, "");
}

}  // namespace
}  // namespace wegplot::gpx
