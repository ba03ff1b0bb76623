#include "input/point_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/scratch_dir.h"
#include "textio/field_input.h"

namespace wegplot {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

std::string Written(const std::function<void(OutputFile&)>& write) {
  {
    OutputFile file(kPointFileName);
    write(file);
    file.Close();
  }
  return ReadFile(kPointFileName);
}

std::vector<PointRecord> ReadAllRecords() {
  InputFile file(kPointFileName);
  std::vector<PointRecord> records;
  do {
    records.emplace_back();
    ReadPointRecord(file, records.back());
  } while (!AtEndOfFile(file));
  return records;
}

TEST(PointFileWrite, EachRecordKindHasItsExactBytes) {
  struct Case {
    std::function<void(OutputFile&)> write;
    const char* bytes;
  };
  const Case cases[] = {
      {[](OutputFile& f) { WriteTrackRecord(f, -12.575, -45.1); }, "T,-12.575 ,-45.1 \r\n"},
      {[](OutputFile& f) { WriteTrackRecord(f, 0.5, 10); }, "T, .5 , 10 \r\n"},
      {[](OutputFile& f) { WriteTrackRecord(f, 0, -0.0); }, "T, 0 , 0 \r\n"},
      {[](OutputFile& f) { WriteWaypointRecord(f, 'W', 40.25, -75.5, "RIVER"); },
       "W, 40.25 ,-75.5 ,RIVER\r\n"},
      {[](OutputFile& f) { WriteWaypointRecord(f, 'R', -40.25, 75.5, "A B"); },
       "R,-40.25 , 75.5 ,A B\r\n"},
      {[](OutputFile& f) { WriteWaypointRecord(f, 'W', 1, 2, ""); }, "W, 1 , 2 ,\r\n"},
      {[](OutputFile& f) { WriteTitleRecord(f, "LAKE LOOP", 3.0f); }, "Title,LAKE LOOP, 3 \r\n"},
      {[](OutputFile& f) { WriteTitleRecord(f, "<No Title>", -5.0f); }, "Title,<No Title>,-5 \r\n"},
      // Texts that read back in their place are written as they are, even
      // when the reader gives them back otherwise (" LEAD" as LEAD, "AB"
      // without its quotes).
      {[](OutputFile& f) { WriteWaypointRecord(f, 'W', 1, 2, " LEAD"); }, "W, 1 , 2 , LEAD\r\n"},
      {[](OutputFile& f) { WriteWaypointRecord(f, 'W', 1, 2, "\"AB\""); },
       "W, 1 , 2 ,\"AB\"\r\n"},
      {[](OutputFile& f) { WriteWaypointRecord(f, 'W', 1, 2, "A\"B"); }, "W, 1 , 2 ,A\"B\r\n"},
      {[](OutputFile& f) { WriteTitleRecord(f, " THREE", 3.0f); }, "Title, THREE, 3 \r\n"},
      // The others are quoted: a comma, an unclosed quote, text after the
      // closing quote.
      {[](OutputFile& f) { WriteWaypointRecord(f, 'W', 1, 2, "A,B"); }, "W, 1 , 2 ,\"A,B\"\r\n"},
      {[](OutputFile& f) { WriteWaypointRecord(f, 'W', 1, 2, "\"X"); }, "W, 1 , 2 ,\"'X\"\r\n"},
      {[](OutputFile& f) { WriteTitleRecord(f, "\"GO\" NORTH", 1.0f); },
       "Title,\"'GO' NORTH\", 1 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ScratchDir dir;
    EXPECT_EQ(Written(c.write), c.bytes);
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

TEST(PointFileRead, ReadsEachKindAndSkipsUnknownTags) {
  ScratchDir dir;
  // Written by hand: an unknown tag, then a comma-separated rest that is
  // read as one more unknown tag, then one record of each kind.
  WriteFile(kPointFileName,
            "X,junk\r\n"
            "T,-12.575 ,-45.1 \r\n"
            "Title,LAKE LOOP, 3 \r\n"
            "R, 40.25 ,-75.5 ,RIVER\r\n"
            "W, 1 , 2 ,\r\n");
  const std::vector<PointRecord> records = ReadAllRecords();
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].kind, RecordKind::kOther);
  EXPECT_EQ(records[0].tag, "X");
  EXPECT_EQ(records[1].kind, RecordKind::kOther);
  EXPECT_EQ(records[1].tag, "junk");
  EXPECT_EQ(records[2].kind, RecordKind::kTrack);
  EXPECT_EQ(records[2].latitude, -12.575);
  EXPECT_EQ(records[2].longitude, -45.1);
  EXPECT_EQ(records[3].kind, RecordKind::kTitle);
  EXPECT_EQ(records[3].title, "LAKE LOOP");
  EXPECT_EQ(records[3].route_number, 3);
  EXPECT_EQ(records[4].kind, RecordKind::kRouteWaypoint);
  EXPECT_EQ(records[4].latitude, 40.25);
  EXPECT_EQ(records[4].longitude, -75.5);
  EXPECT_EQ(records[4].name, "RIVER");
  EXPECT_EQ(records[5].kind, RecordKind::kWaypoint);
  EXPECT_EQ(records[5].name, "");
}

TEST(PointFileRead, TagsAreComparedExactly) {
  ScratchDir dir;
  WriteFile(kPointFileName, "t, 1 , 2 \r\nTITLE,X, 1 \r\n");
  const std::vector<PointRecord> records = ReadAllRecords();
  // Each unknown tag reads no further, so its fields come as tags too.
  std::vector<std::string> tags;
  for (const PointRecord& r : records) {
    EXPECT_EQ(r.kind, RecordKind::kOther);
    tags.push_back(r.tag);
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"t", "1", "2", "TITLE", "X", "1"}));
}

// A point file that ends inside a record: a quoted name runs to the end of
// the data and the record is whole; any field still to come fails with 62.
TEST(PointFileRead, AFileThatEndsInsideARecordOrAQuotedField) {
  struct Case {
    const char* bytes;
    int code;
    const char* text;  // the name or title read
  };
  const Case cases[] = {
      {"W, 1 , 2 ,\"AB", 0, "AB"},
      {"W, 1 , 2 ,\"AB\r\nT, 3 , 4 \r\n", 0, "AB\r\nT, 3 , 4 \r\n"},
      {"Title,\"AB", kInputPastEndOfFile, "AB"},
      {"Title,\"AB, 3 \r\n", kInputPastEndOfFile, "AB, 3 \r\n"},
      {"T, 1 ", kInputPastEndOfFile, ""},
      {"W, 1 , 2 ", kInputPastEndOfFile, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    ScratchDir dir;
    WriteFile(kPointFileName, c.bytes);
    InputFile file(kPointFileName);
    PointRecord record;
    int code = 0;
    try {
      ReadPointRecord(file, record);
    } catch (const Failure& failure) {
      code = failure.code();
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(record.kind == RecordKind::kTitle ? record.title : record.name, c.text);
    EXPECT_TRUE(AtEndOfFile(file));
  }
}

// Whatever the text, every record comes back whole and in order; the name
// or title comes back as the string field rules read it.
TEST(PointFile, EveryNameAndTitleComesBackInItsRecord) {
  struct Case {
    const char* text;
    const char* name;   // as a W or R name, before CR LF
    const char* title;  // as a title, before the comma
  };
  const Case cases[] = {
      {"RIVER", "RIVER", "RIVER"},
      {"", "", ""},
      {"A,B", "A,B", "A,B"},  // quoted from here ...
      {",", ",", ","},
      {"A,", "A,", "A,"},
      {"\"X", "'X", "'X"},
      {"\"A\"B", "'A'B", "'A'B"},
      {"\"A\" B", "'A' B", "'A' B"},
      {"\"", "'", "'"},
      {"A\rB", "A\rB", "A\rB"},
      {"AB\r", "AB\r", "AB\r"},
      {"W, 1 , 2 ,X", "W, 1 , 2 ,X", "W, 1 , 2 ,X"},
      {"AB\n", "AB\n", "AB"},  // ... as a name only
      {"\"AB\"", "AB", "AB"},  // written as they are from here
      {"\"Q\"  ", "Q", "Q"},
      {"\"A\nB\"", "A\nB", "A\nB"},
      {"A\"B", "A\"B", "A\"B"},
      {"AB\"", "AB\"", "AB\""},
      {"  AB", "AB", "AB"},
      {" ", "", ""},
      {"AB  ", "AB", "AB"},
      {"\tAB", "AB", "AB"},
      {"\t\"A", "A", "A"},
      {"AB\t", "AB\t", "AB\t"},
      {"A\n\rB", "AB", "AB"},
      {"T", "T", "T"},
      {"Title", "Title", "Title"},
      {"E  X", "E  X", "E  X"},
      {"\xDF\xE9", "\xDF\xE9", "\xDF\xE9"},
  };
  ScratchDir dir;
  Written([&](OutputFile& f) {
    for (const Case& c : cases) {
      WriteWaypointRecord(f, 'W', 1.5, -2.5, c.text);
      WriteTitleRecord(f, c.text, 7.0f);
      WriteWaypointRecord(f, 'R', -3.25, 4.75, c.text);
      WriteTrackRecord(f, 0.125, 0.5);
    }
  });
  const std::vector<PointRecord> records = ReadAllRecords();
  ASSERT_EQ(records.size(), 4 * std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(::testing::PrintToString(std::string(cases[i].text)));
    const PointRecord* r = &records[4 * i];
    EXPECT_EQ(r[0].kind, RecordKind::kWaypoint);
    EXPECT_EQ(r[0].latitude, 1.5);
    EXPECT_EQ(r[0].longitude, -2.5);
    EXPECT_EQ(r[0].name, cases[i].name);
    EXPECT_EQ(r[1].kind, RecordKind::kTitle);
    EXPECT_EQ(r[1].title, cases[i].title);
    EXPECT_EQ(r[1].route_number, 7);
    EXPECT_EQ(r[2].kind, RecordKind::kRouteWaypoint);
    EXPECT_EQ(r[2].latitude, -3.25);
    EXPECT_EQ(r[2].name, cases[i].name);
    EXPECT_EQ(r[3].kind, RecordKind::kTrack);
    EXPECT_EQ(r[3].longitude, 0.5);
  }
}

}  // namespace
}  // namespace wegplot
