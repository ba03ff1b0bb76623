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

// A record read back, its text kept past the next read.
struct ReadRecord {
  RecordKind kind;
  double latitude;
  double longitude;
  std::string text;
  float route_number;
};

std::vector<ReadRecord> ReadAllRecords() {
  InputFile file(kPointFileName);
  PointFileReader reader(file);
  std::vector<ReadRecord> records;
  do {
    const PointRecord& r = reader.Read();
    records.push_back({r.kind, r.latitude, r.longitude, std::string(r.text), r.route_number});
  } while (!reader.AtEnd());
  return records;
}

PointRecord Track(double latitude, double longitude) {
  PointRecord record;
  record.kind = RecordKind::kTrackPoint;
  record.latitude = latitude;
  record.longitude = longitude;
  return record;
}

PointRecord Named(RecordKind kind, double latitude, double longitude, std::string_view name) {
  PointRecord record = Track(latitude, longitude);
  record.kind = kind;
  record.text = name;
  return record;
}

PointRecord Header(std::string_view title, float route_number) {
  PointRecord record;
  record.kind = RecordKind::kRouteHeader;
  record.text = title;
  record.route_number = route_number;
  return record;
}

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
      // Texts that would not read back as one field are quoted.
      {Named(RecordKind::kWaypoint, 1, 2, "A,B"), "W, 1 , 2 ,\"A,B\"\r\n"},
      {Named(RecordKind::kWaypoint, 1, 2, "\"X"), "W, 1 , 2 ,\"'X\"\r\n"},
      {Named(RecordKind::kWaypoint, 1, 2, "\"AB\""), "W, 1 , 2 ,\"'AB'\"\r\n"},
      {Named(RecordKind::kWaypoint, 1, 2, "  AB"), "W, 1 , 2 ,\"  AB\"\r\n"},
      {Named(RecordKind::kWaypoint, 1, 2, "A\"B"), "W, 1 , 2 ,A\"B\r\n"},
      {Header("\"GO\" NORTH", 1.0f), "Title,\"'GO' NORTH\", 1 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ScratchDir dir;
    EXPECT_EQ(Written([&](OutputFile& f) { WritePointRecord(f, c.record); }), c.bytes);
  }
}

TEST(ReadsBackAsOneField, FollowsTheStringFieldRules) {
  struct Case {
    const char* text;
    bool reads_back;
  };
  const Case cases[] = {
      {"RIVER", true},     {"", true},          {"A B", true},      {"A\"B", true},
      {"AB\t", true},      {"AB\"", true},      {"Title", true},    {"<No Title>", true},
      {"A,B", false},      {",", false},        {" A", false},      {" ", false},
      {"AB ", false},      {"\tAB", false},     {"\"", false},      {"\"A\"", false},
      {"\"AB", false},     {"\t\"A\"B", false}, {"A\rB", false},    {"AB\r", false},
      {"AB\n", false},     {"A\nB", false},     {"\"A\" B", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadsBackAsOneField(c.text), c.reads_back);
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
            "W, 1 , 2 ,\r\n"
            "Title,HALF, 2.5 \r\n");
  const std::vector<ReadRecord> records = ReadAllRecords();
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0].kind, RecordKind::kUnknown);
  EXPECT_EQ(records[0].text, "X");
  EXPECT_EQ(records[1].kind, RecordKind::kUnknown);
  EXPECT_EQ(records[1].text, "junk");
  EXPECT_EQ(records[2].kind, RecordKind::kTrackPoint);
  EXPECT_EQ(records[2].latitude, -12.575);
  EXPECT_EQ(records[2].longitude, -45.1);
  EXPECT_EQ(records[3].kind, RecordKind::kRouteHeader);
  EXPECT_EQ(records[3].text, "LAKE LOOP");
  EXPECT_EQ(records[3].route_number, 3);
  EXPECT_EQ(records[4].kind, RecordKind::kRouteWaypoint);
  EXPECT_EQ(records[4].latitude, 40.25);
  EXPECT_EQ(records[4].longitude, -75.5);
  EXPECT_EQ(records[4].text, "RIVER");
  EXPECT_EQ(records[5].kind, RecordKind::kWaypoint);
  EXPECT_EQ(records[5].text, "");
  // A route number is read back as a 16-bit whole number, half to even.
  EXPECT_EQ(records[6].kind, RecordKind::kRouteHeader);
  EXPECT_EQ(records[6].route_number, 2.0f);
}

TEST(PointFileRead, TagsAreComparedExactly) {
  ScratchDir dir;
  WriteFile(kPointFileName, "t, 1 , 2 \r\nTITLE,X, 1 \r\n");
  const std::vector<ReadRecord> records = ReadAllRecords();
  // Each unknown tag reads no further, so its fields come as tags too.
  std::vector<std::string> tags;
  for (const ReadRecord& r : records) {
    EXPECT_EQ(r.kind, RecordKind::kUnknown);
    tags.push_back(r.text);
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"t", "1", "2", "TITLE", "X", "1"}));
}

TEST(PointFile, EveryNameAndTitleComesBackAsOneFieldInItsRecord) {
  // Names that come back unchanged, and those whose double quotes come
  // back as apostrophes because they had to be quoted.
  struct Case {
    const char* text;
    const char* back;
  };
  const Case cases[] = {
      {"RIVER", "RIVER"},
      {"", ""},
      {"A,B", "A,B"},
      {",", ","},
      {"A,", "A,"},
      {"\"X", "'X"},
      {"\"AB\"", "'AB'"},
      {"\"A\"B", "'A'B"},
      {"\"", "'"},
      {"A\"B", "A\"B"},
      {"AB\"", "AB\""},
      {"  AB", "  AB"},
      {" ", " "},
      {"AB  ", "AB  "},
      {"\tAB", "\tAB"},
      {"\t\"A", "\t'A"},
      {"AB\t", "AB\t"},
      {"A\rB", "A\rB"},
      {"AB\r", "AB\r"},
      {"AB\n", "AB\n"},
      {"A\n\rB", "A\n\rB"},
      {"T", "T"},
      {"W, 1 , 2 ,X", "W, 1 , 2 ,X"},
      {"Title", "Title"},
      {"E  X", "E  X"},
      {"\xDF\xE9", "\xDF\xE9"},
  };
  ScratchDir dir;
  Written([&](OutputFile& f) {
    for (const Case& c : cases) {
      WritePointRecord(f, Named(RecordKind::kWaypoint, 1.5, -2.5, c.text));
      WritePointRecord(f, Header(c.text, 7.0f));
      WritePointRecord(f, Named(RecordKind::kRouteWaypoint, -3.25, 4.75, c.text));
      WritePointRecord(f, Track(0.125, 0.5));
    }
  });
  const std::vector<ReadRecord> records = ReadAllRecords();
  ASSERT_EQ(records.size(), 4 * std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    const ReadRecord* r = &records[4 * i];
    EXPECT_EQ(r[0].kind, RecordKind::kWaypoint);
    EXPECT_EQ(r[0].latitude, 1.5);
    EXPECT_EQ(r[0].longitude, -2.5);
    EXPECT_EQ(r[0].text, cases[i].back);
    EXPECT_EQ(r[1].kind, RecordKind::kRouteHeader);
    EXPECT_EQ(r[1].text, cases[i].back);
    EXPECT_EQ(r[1].route_number, 7);
    EXPECT_EQ(r[2].kind, RecordKind::kRouteWaypoint);
    EXPECT_EQ(r[2].latitude, -3.25);
    EXPECT_EQ(r[2].text, cases[i].back);
    EXPECT_EQ(r[3].kind, RecordKind::kTrackPoint);
    EXPECT_EQ(r[3].longitude, 0.5);
  }
}

}  // namespace
}  // namespace wegplot
