#include "drawing/dxf_output.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/output_file.h"
#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

// Each piece is the text it stands for, the longest ones included, and
// nothing of its array beyond Size() is part of it.
TEST(DxfOutput, PiecesHoldTheirLines) {
  struct Case {
    std::string piece;
    std::string expected;
  };
  const Case cases[] = {
      {std::string(FreeLine(0.5f).View()), " .5 \r\n"},
      {std::string(FreeLine(-FLT_MIN).View()), "-1.175494E-38 \r\n"},
      {std::string(FreeLine(-FLT_MAX).View()), "-3.402823E+38 \r\n"},
      {std::string(FreeLine().View()), ""},
      {std::string(NumberLine(0.5f).View()), " .5\r\n"},
      {std::string(NumberLine(-1234567.0f).View()), "-1234567\r\n"},
      {std::string(EntityHead("LINE", "TRACK").View()), "0\r\nLINE\r\n8\r\nTRACK\r\n10\r\n"},
      {std::string(EntityHead("CIRCLE", "ROUTE--32768").View()),
       "0\r\nCIRCLE\r\n8\r\nROUTE--32768\r\n10\r\n"},
      {std::string(CoordinateLine(2680721.6291234).View()), "2680721.629123\r\n"},
      {std::string(CoordinateLine(-1e22).View()), "-1" + std::string(22, '0') + "\r\n"},
      {std::string(CodeLine<0>::View()), "0\r\n"},
      {std::string(CodeLine<21>::View()), "21\r\n"},
      {std::string(CodeLine<999>::View()), "999\r\n"},
      {RouteLayerName(-32768), "ROUTE--32768"},
      {RouteLayerName(7), "ROUTE-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.piece, c.expected);
}

// Lines joined, each ended by CR LF.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

// The cross's ends as its writer asks for them: the vertical stroke's only
// after the horizontal one is committed.
struct Ends {
  std::string& log;
  std::pair<FreeLine, FreeLine> Horizontal() const {
    log += "h";
    return {FreeLine(-1.0f), FreeLine(1.0f)};
  }
  std::pair<FreeLine, FreeLine> Vertical() const {
    log += "v";
    return {FreeLine(-2.0f), FreeLine(2.0f)};
  }
};

// Each entity by its one function, in the layout of its groups, in both
// value forms; a name's line ends become blanks.
TEST(DxfOutput, EachEntityHasItsGroupsInOrder) {
  const LayerHeads track(kTrackLayer);
  const LayerHeads route(RouteLayerName(3));
  const FreeLine x(0.5f), y(-2.0f);
  const std::string cx = "2680721.63\r\n", cy = "1205983.59\r\n";
  std::string got;
  StringLines out(got);
  WritePoint(out, track, x, y);
  WriteCircle(out, route, std::string_view(cx), std::string_view(cy), NumberLine(0.25f));
  WriteText(out, route, x, y, NumberLine(1.5f), "LAKE\r\n0\nX", kRouteTitlePrefix);
  WriteLine(out, route, x, y, FreeLine(3.0f), FreeLine(4.0f));
  WritePolylineHead(out, kTrackLayer);
  WriteVertex(out, track, std::string_view(cx), std::string_view(cy));
  WriteSeqend(out, kTrackLayer);
  EXPECT_EQ(got, Lines({"0", "POINT", "8", "TRACK", "10", " .5 ", "20", "-2 ",
                        "0", "CIRCLE", "8", "ROUTE-3", "10", "2680721.63", "20", "1205983.59", "40", " .25",
                        "0", "TEXT", "8", "ROUTE-3", "10", " .5 ", "20", "-2 ", "40", " 1.5", "1",
                        "ROUTE: LAKE  0 X", "7", "STANDARD",
                        "0", "LINE", "8", "ROUTE-3", "10", " .5 ", "20", "-2 ", "11", " 3 ", "21", " 4 ",
                        "0", "POLYLINE", "8", "TRACK", "66", "1", "10", "0", "20", "0", "30", "0",
                        "0", "VERTEX", "8", "TRACK", "10", "2680721.63", "20", "1205983.59",
                        "0", "SEQEND", "8", "TRACK"}));

  // A cross: the horizontal stroke, committed, then the vertical one.
  std::string cross;
  std::size_t used = 0;
  std::string log;
  {
    GatheredLines gathered(cross, used);
    struct Logged {
      GatheredLines& lines;
      std::string& log;
      Cursor Reserve(std::size_t n) { return lines.Reserve(n); }
      void Close(const Cursor& c) { lines.Close(c); }
      void Add(std::string_view b) { lines.Add(b); }
      void Commit() {
        log += "c";
        lines.Commit();
      }
    } logged{gathered, log};
    WriteCross(logged, track, x, y, Ends{log});
  }
  EXPECT_EQ(log, "hcv");
  EXPECT_EQ(cross.substr(0, used),
            Lines({"0", "LINE", "8", "TRACK", "10", "-1 ", "20", "-2 ", "11", " 1 ", "21", "-2 ",
                   "0", "LINE", "8", "TRACK", "10", " .5 ", "20", "-2 ", "11", " .5 ", "21", " 2 "}));
}

// Through a file the same bytes as in memory, for entities larger than the
// room a record is put together in (coordinates of hundreds of digits, a
// name of thousands of characters) as for small ones.
TEST(DxfOutput, FileLinesWriteWhatTheyAreGivenWhateverItsSize) {
  const LayerHeads heads(kWaypointLayer);
  const CoordinateLine huge(-1e300), small(12.5);
  const std::string name(5000, 'N');
  auto draw = [&](auto& out) {
    WriteLine(out, heads, huge, small, huge, huge);
    WritePoint(out, heads, small, small);
    WriteText(out, heads, huge, huge, small, name);
    WriteGroup<dxf_code::kFlags>(out, 42);
    out.Commit();
  };
  std::string want;
  StringLines memory(want);
  draw(memory);
  testing::ScratchDir dir;
  {
    OutputFile file("OUT.DXF");
    FileLines out(file);
    draw(out);
    file.Close();
  }
  EXPECT_EQ(testing::ReadFile("OUT.DXF"), want);
  EXPECT_GT(want.size(), 2 * FileLines::kCapacity + name.size());
}

}  // namespace
}  // namespace wegplot
