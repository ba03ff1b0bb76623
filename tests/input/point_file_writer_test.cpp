#include "input/point_file_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/point_records.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::Header;
using testing::Named;
using testing::ScratchDir;
using testing::Track;
using testing::Written;

TEST(PointFileWrite, EachRecordKindHasItsExactBytes) {
  struct Case {
    PointRecord record;
    const char* bytes;
  };
  const Case cases[] = {
      {Track(-12.575, -45.1), "T,-12.575 ,-45.1 \r\n"},
      {Track(0.5, 10), "T, .5 , 10 \r\n"},
      {Track(0, -0.0), "T, 0 , 0 \r\n"},
      {Named(RecordKind::kWaypoint, 40.25, -75.5, "RIVER"), "W, 40.25 ,-75.5 ,RIVER\r\n"},
      {Named(RecordKind::kRouteWaypoint, -40.25, 75.5, "A B"), "R,-40.25 , 75.5 ,A B\r\n"},
      {Named(RecordKind::kWaypoint, 1, 2, ""), "W, 1 , 2 ,\r\n"},
      {Header("LAKE LOOP", 3.0f), "Title,LAKE LOOP, 3 \r\n"},
      {Header("<No Title>", -5.0f), "Title,<No Title>,-5 \r\n"},
      {Header("X", 2.5f), "Title,X, 2.5 \r\n"},
      {PointRecord{}, ""},  // an unknown record is never written
      // Texts that read back in their place are written as they are, even
      // when the reader gives them back otherwise (" LEAD" as LEAD, "AB"
      // without its quotes).
      {Named(RecordKind::kWaypoint, 1, 2, " LEAD"), "W, 1 , 2 , LEAD\r\n"},
      {Named(RecordKind::kWaypoint, 1, 2, "\"AB\""), "W, 1 , 2 ,\"AB\"\r\n"},
      {Named(RecordKind::kWaypoint, 1, 2, "A\"B"), "W, 1 , 2 ,A\"B\r\n"},
      {Header(" THREE", 3.0f), "Title, THREE, 3 \r\n"},
      // The others are quoted: a comma, an unclosed quote, text after the
      // closing quote.
      {Named(RecordKind::kWaypoint, 1, 2, "A,B"), "W, 1 , 2 ,\"A,B\"\r\n"},
      {Named(RecordKind::kWaypoint, 1, 2, "\"X"), "W, 1 , 2 ,\"'X\"\r\n"},
      {Header("\"GO\" NORTH", 1.0f), "Title,\"'GO' NORTH\", 1 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ScratchDir dir;
    EXPECT_EQ(Written([&](OutputFile& f) { WritePointRecord(f, c.record); }), c.bytes);
  }
}

// After a name comes CR LF, after a title the comma before its number.
TEST(ReadsBackInPlace, TheReadMustEndExactlyBehindWhatFollows) {
  struct Case {
    const char* text;
    bool after_name;
    bool after_title;
  };
  const Case cases[] = {
      {"RIVER", true, true},        {"", true, true},             {"A B", true, true},
      {" LEAD", true, true},        {" ", true, true},            {"AB  ", true, true},
      {"\tAB", true, true},         {"AB\t", true, true},         {"A\"B", true, true},
      {"AB\"", true, true},         {"\"Q\"", true, true},        {"\"Q\"  ", true, true},
      {"\t\"A", true, true},        {"\t\"A\"B", true, true},     {"\"A\rB\"", true, true},
      {"\"A\nB\"", true, true},     {"A\n\rB", true, true},       {"A\nB", true, true},
      {"AB\n", false, true},        {"AB\n\r", true, true},       {"A,B", false, false},
      {",", false, false},          {"\"", false, false},         {"\"AB", false, false},
      {"\"A\" B", false, false},    {"\"A\"B", false, false},     {"A\rB", false, false},
      {"AB\r", false, false},       {"\r", false, false},         {"\"A\",", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(ReadsBackInPlace(c.text, "\r\n"), c.after_name);
    EXPECT_EQ(ReadsBackInPlace(c.text, ","), c.after_title);
  }
}

}  // namespace
}  // namespace wegplot
