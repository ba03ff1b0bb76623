#include "input/point_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/input_file.h"
#include "support/failure_code.h"
#include "support/point_records.h"
#include "support/scratch_dir.h"
#include "textio/field_input.h"
#include "textio/read_number.h"

namespace wegplot {
namespace {

using testing::Header;
using testing::Named;
using testing::ReadAllRecords;
using testing::ReadFile;
using testing::ReadRecord;
using testing::ScratchDir;
using testing::Track;
using testing::WriteFile;
using testing::Written;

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
    PointFileReader reader(file);
    std::string text;
    int code = 0;
    try {
      text = reader.Read().text;
    } catch (const Failure& failure) {
      code = failure.code();
    }
    EXPECT_EQ(code, c.code);
    if (code == 0) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_TRUE(reader.AtEnd());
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
      WritePointRecord(f, Named(RecordKind::kWaypoint, 1.5, -2.5, c.text));
      WritePointRecord(f, Header(c.text, 7.0f));
      WritePointRecord(f, Named(RecordKind::kRouteWaypoint, -3.25, 4.75, c.text));
      WritePointRecord(f, Track(0.125, 0.5));
    }
  });
  const std::vector<ReadRecord> records = ReadAllRecords();
  ASSERT_EQ(records.size(), 4 * std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(::testing::PrintToString(std::string(cases[i].text)));
    const ReadRecord* r = &records[4 * i];
    EXPECT_EQ(r[0].kind, RecordKind::kWaypoint);
    EXPECT_EQ(r[0].latitude, 1.5);
    EXPECT_EQ(r[0].longitude, -2.5);
    EXPECT_EQ(r[0].text, cases[i].name);
    EXPECT_EQ(r[1].kind, RecordKind::kRouteHeader);
    EXPECT_EQ(r[1].text, cases[i].title);
    EXPECT_EQ(r[1].route_number, 7);
    EXPECT_EQ(r[2].kind, RecordKind::kRouteWaypoint);
    EXPECT_EQ(r[2].latitude, -3.25);
    EXPECT_EQ(r[2].text, cases[i].name);
    EXPECT_EQ(r[3].kind, RecordKind::kTrackPoint);
    EXPECT_EQ(r[3].longitude, 0.5);
  }
}

// The three readings of a point file: Read, ReadByRules, and a track point
// taken whole (TakeTrackPoint) with its texts read as pass 2 reads them.
enum class Reading { kRead, kByRules, kTaken };

// Everything a reading shows: each record (numbers by their bits), where the
// file stands after it, and the failure that ends the reading, if any.
std::string Trace(const std::string& name, Reading reading) {
  InputFile file(name);
  PointFileReader reader(file);
  std::string trace;
  const int code = testing::CodeOf([&] {
    do {
      PointRecord r;
      std::string_view latitude;
      std::string_view longitude;
      if (reading == Reading::kTaken && reader.TakeTrackPoint(latitude, longitude)) {
        r.kind = RecordKind::kTrackPoint;
        r.latitude = ReadNumber(latitude);
        r.longitude = ReadNumber(longitude);
      } else {
        r = reading == Reading::kRead ? reader.Read() : reader.ReadByRules();
      }
      std::uint64_t bits[2];
      std::memcpy(&bits[0], &r.latitude, sizeof bits[0]);
      std::memcpy(&bits[1], &r.longitude, sizeof bits[1]);
      trace += std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(bits[0]) + " " +
               std::to_string(bits[1]) + " " + std::string(r.text) + " " +
               std::to_string(r.route_number) + " | " +
               std::to_string(file.Available().size()) + "\n";
    } while (!reader.AtEnd());
  });
  return trace + "failure " + std::to_string(code);
}

// Track points as the program writes them, with a few other records among
// them, then mutated a byte at a time: the in-place reading of Read and the
// field rules must agree on every file, failures included.
TEST(PointFileRead, InPlaceTrackPointsReadAsTheFieldRulesRead) {
  ScratchDir dir;
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> degrees(-180, 180);
  std::uniform_int_distribution<int> scale(-320, 320);
  const std::string bytes_to_insert(" ,\r\n\0\t\x1a\"T-+.ED5%&#!x\xE9", 21);
  for (int file_number = 0; file_number < 3000; ++file_number) {
    std::string bytes = Written([&](OutputFile& f) {
      for (int i = 0; i < 6; ++i) {
        const double latitude = degrees(random);
        // Now and then a value that writes in the exponent form.
        const double longitude =
            i % 3 == 2 ? degrees(random) * std::pow(10.0, scale(random)) : degrees(random);
        WritePointRecord(f, Track(latitude, longitude));
        if (i == 3) WritePointRecord(f, Named(RecordKind::kWaypoint, latitude, 1, "W1"));
      }
    });
    const int mutations = file_number % 4;
    for (int m = 0; m < mutations; ++m) {
      const std::size_t at = random() % bytes.size();
      const char c = bytes_to_insert[random() % bytes_to_insert.size()];
      switch (random() % 3) {
        case 0: bytes.insert(at, 1, c); break;
        case 1: bytes[at] = c; break;
        default: bytes.erase(at, 1); break;
      }
    }
    WriteFile(kPointFileName, bytes);
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const std::string by_rules = Trace(kPointFileName, Reading::kByRules);
    ASSERT_EQ(Trace(kPointFileName, Reading::kRead), by_rules);
    ASSERT_EQ(Trace(kPointFileName, Reading::kTaken), by_rules);
  }
}

// Track point records of nearly the program's own shape: numbers at and
// beyond the limits of an exact reading (whole and fraction digits, 19
// digits, 2^53), signs, zeros, points without digits, exponents, other
// blanks. Read and the taken texts give what the field rules give for
// every one.
TEST(PointFileRead, OwnShapeTrackPointsReadAsTheFieldRulesRead) {
  ScratchDir dir;
  const std::vector<std::string> numbers = {
      " 47.24971666666667", "-8.549916666666667", " .5", "-.5", " 0", "-0", " 0.0", "-0.0",
      " 47.", " .", " 1234567.123456789012", " 12345678.5", " 1.123456789012345",
      " 1.1234567890123456", " 9007199254740992", " 9007199254740993", " 900719925474099.3",
      " 1234567890123456789", " 12345678901234567890", " 9508661.149964889", "-343102.650487032568", " 1.5E3", " 1.5D3", " 12 3", " 1.5x",
      "  47.5", "47.5", "\t47.5", " +47.5", " --1", " 1..5", " 1.5.5", " 99.99999999999999",
      std::string(" 47.5\0", 6), std::string(" 47.5\0\0\0", 8), " 47.50", " 47.5000000000000"};
  const std::string padding = "T, 1.5 , 2.5 \r\n";
  std::string bytes;
  for (const std::string& latitude : numbers) {
    for (const std::string& longitude : {std::string(" 8.5"), latitude}) {
      for (const char* after : {" ,", "  ,", " \t,"}) {
        bytes += "T," + latitude + after + longitude + " \r\n";
        for (int i = 0; i < 4; ++i) bytes += padding;
      }
    }
  }
  // And numbers made at random in and around the shape.
  std::mt19937_64 random(5);
  for (int i = 0; i < 20000; ++i) {
    std::string number = random() % 3 == 0 ? "-" : " ";
    number += std::to_string(random() % 100000000).substr(0, random() % 9);
    if (random() % 4 != 0) {
      number += '.';
      for (int d = static_cast<int>(random() % 18); d > 0; --d) number += static_cast<char>('0' + random() % 10);
    }
    bytes += "T," + number + " ," + number + " \r\n" + padding + padding;
  }
  WriteFile(kPointFileName, bytes);
  // Line by line: a whole trace this long is too much to print.
  for (const Reading reading : {Reading::kRead, Reading::kTaken}) {
    std::istringstream read(Trace(kPointFileName, reading));
    std::istringstream by_rules(Trace(kPointFileName, Reading::kByRules));
    std::string line;
    std::string expected;
    for (int record = 1; std::getline(by_rules, expected); ++record) {
      ASSERT_TRUE(std::getline(read, line)) << "record " << record;
      ASSERT_EQ(line, expected) << "record " << record;
    }
    EXPECT_FALSE(std::getline(read, line));
  }
}

// A track point cut by the end of a read chunk is read as a whole all the
// same, wherever the cut falls.
TEST(PointFileRead, TrackPointAcrossTheReadChunkEdge) {
  ScratchDir dir;
  const std::string record = "T, 47.24971666666667 , 8.549916666666667 \r\n";
  std::string records;
  while (records.size() < InputFile::kReadChunk + 2 * record.size()) records += record;
  for (std::size_t shift = 0; shift <= record.size(); ++shift) {
    WriteFile(kPointFileName, std::string(shift, 'X') + ",\r\n" + records);
    SCOPED_TRACE(shift);
    const std::string trace = Trace(kPointFileName, Reading::kRead);
    ASSERT_EQ(trace, Trace(kPointFileName, Reading::kByRules));
    ASSERT_EQ(trace, Trace(kPointFileName, Reading::kTaken));
    ASSERT_EQ(trace.substr(trace.size() - 9), "failure 0");
  }
}

}  // namespace
}  // namespace wegplot
