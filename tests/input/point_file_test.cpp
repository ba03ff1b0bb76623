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
#include "support/failure_code.h"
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

// A run's writer keeps the position texts it formed; over records of every
// kind whose positions come back, and values that take each other's slots,
// it writes what WritePointRecord writes.
TEST(PointFileWrite, TheRunsWriterWritesWhatWritePointRecordWrites) {
  ScratchDir dir;
  std::mt19937_64 random(5);
  std::vector<double> positions = {0.0, -0.0, 0.5, -12.575, 1e16, -2.5e-300};
  for (int i = 0; i < 3000; ++i) {
    positions.push_back(static_cast<double>(random() % 3600000) / 10000.0 - 180.0);
  }
  std::vector<PointRecord> records;
  for (int i = 0; i < 60000; ++i) {
    const double latitude = positions[random() % positions.size()];
    const double longitude = positions[random() % positions.size()];
    switch (random() % 8) {
      case 0: records.push_back(Named(RecordKind::kWaypoint, latitude, longitude, "A,B")); break;
      case 1:
        records.push_back(Named(RecordKind::kRouteWaypoint, latitude, longitude, "RIVER"));
        break;
      case 2: records.push_back(Header("LOOP", static_cast<float>(i % 100))); break;
      default: records.push_back(Track(latitude, longitude)); break;
    }
  }
  const std::string plain = Written([&](OutputFile& f) {
    for (const PointRecord& record : records) WritePointRecord(f, record);
  });
  const std::string memoized = Written([&](OutputFile& f) {
    PointFileWriter writer(f);
    for (const PointRecord& record : records) writer.Write(record);
  });
  // Around the first difference only: a diff of the whole files is too big.
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(memoized.begin(), memoized.end(), plain.begin(), plain.end()).first -
      memoized.begin());
  const std::size_t from = at < 40 ? 0 : at - 40;
  EXPECT_EQ(memoized.substr(from, 80), plain.substr(from, 80));
  EXPECT_EQ(memoized.size(), plain.size());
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

// Everything a reading shows: each record (numbers by their bits), where the
// file stands after it, and the failure that ends the reading, if any. The
// reading with the shortcuts also looks ahead before each record.
std::string Trace(const std::string& name, bool by_rules) {
  InputFile file(name);
  PointFileReader reader(file);
  std::string trace;
  const int code = testing::CodeOf([&] {
    do {
      // Read looks ahead before each record; what it sees must be what comes.
      std::uint64_t looked_hash = 0;
      const bool looked = !by_rules && reader.LookAhead(looked_hash);
      const PointRecord& r = by_rules ? reader.ReadByRules() : reader.Read();
      // (A record that only looks like the own shape is read otherwise and
      // hashed by its value.)
      if (looked && (r.kind != RecordKind::kTrackPoint ||
                     (reader.LatitudeHash() != looked_hash &&
                      reader.LatitudeHash() != std::bit_cast<std::uint64_t>(r.latitude)))) {
        trace += "a look ahead that saw another record\n";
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
    ASSERT_EQ(Trace(kPointFileName, false), Trace(kPointFileName, true));
  }
}

// Track point records of nearly the program's own shape, each followed by
// enough records that the word-wise reading may take it: numbers at and
// beyond its limits (whole and fraction digits, 19 digits, 2^53), signs,
// zeros, points without digits, exponents, other blanks. Read gives what
// the field rules give for every one.
TEST(PointFileRead, OwnShapeTrackPointsReadAsTheFieldRulesRead) {
  ScratchDir dir;
  const std::vector<std::string> numbers = {
      " 47.24971666666667", "-8.549916666666667", " .5", "-.5", " 0", "-0", " 0.0", "-0.0",
      " 47.", " .", " 1234567.123456789012", " 12345678.5", " 1.123456789012345",
      " 1.1234567890123456", " 9007199254740992", " 9007199254740993", " 900719925474099.3",
      " 1234567890123456789", " 12345678901234567890", " 9508661.149964889", "-343102.650487032568", " 1.5E3", " 1.5D3", " 12 3", " 1.5x",
      "  47.5", "47.5", "\t47.5", " +47.5", " --1", " 1..5", " 1.5.5", " 99.99999999999999",
      // What the memos of Read keep "47.5" by, with NULs in place of zeros.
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
  // All of it twice, so that the second time the texts the memos of Read
  // kept are found there, next to the texts they must not be mistaken for.
  bytes += bytes;
  WriteFile(kPointFileName, bytes);
  // Line by line: a whole trace this long is too much to print.
  std::istringstream read(Trace(kPointFileName, false));
  std::istringstream by_rules(Trace(kPointFileName, true));
  std::string line;
  std::string expected;
  for (int record = 1; std::getline(by_rules, expected); ++record) {
    ASSERT_TRUE(std::getline(read, line)) << "record " << record;
    ASSERT_EQ(line, expected) << "record " << record;
  }
  EXPECT_FALSE(std::getline(read, line));
}

// A look ahead is taken up only by the read that comes right after it: a
// record read by the rules in between moves on, and the next Read finds its
// own numbers. The latitude hash of a record read in place is that of its
// text, so two texts of one value hash apart; read by the rules, that of
// its value.
TEST(PointFileRead, ALookAheadServesOnlyTheNextRead) {
  ScratchDir dir;
  std::string bytes;
  for (int i = 1; i <= 8; ++i) bytes += "T, " + std::to_string(i) + ".5 , 8.25 \r\n";
  bytes += "T, 9.50 , 8.25 \r\nT, 9.5 , 8.25 \r\n";
  bytes += std::string(100, ' ') + "\r\n";
  WriteFile(kPointFileName, bytes);
  InputFile file(kPointFileName);
  PointFileReader reader(file);
  std::uint64_t looked = 0;
  // Nothing is buffered before the first read, so nothing is seen ahead.
  EXPECT_FALSE(reader.LookAhead(looked));
  EXPECT_EQ(reader.Read().latitude, 1.5);
  const std::uint64_t first_hash = reader.LatitudeHash();
  ASSERT_TRUE(reader.LookAhead(looked));
  EXPECT_NE(looked, first_hash);
  const PointRecord& second = reader.Read();
  EXPECT_EQ(second.latitude, 2.5);
  EXPECT_EQ(second.longitude, 8.25);
  EXPECT_EQ(reader.LatitudeHash(), looked);
  ASSERT_TRUE(reader.LookAhead(looked));
  EXPECT_EQ(reader.ReadByRules().latitude, 3.5);
  EXPECT_EQ(reader.LatitudeHash(), std::bit_cast<std::uint64_t>(3.5));
  EXPECT_EQ(reader.Read().latitude, 4.5);
  ASSERT_TRUE(reader.LookAhead(looked));
  ASSERT_TRUE(reader.LookAhead(looked));
  EXPECT_EQ(reader.Read().latitude, 5.5);
  EXPECT_EQ(reader.LatitudeHash(), looked);
  EXPECT_EQ(reader.Read().latitude, 6.5);
  EXPECT_EQ(reader.Read().latitude, 7.5);
  EXPECT_EQ(reader.Read().latitude, 8.5);
  EXPECT_EQ(reader.Read().latitude, 9.5);
  const std::uint64_t trailing_zero_hash = reader.LatitudeHash();
  EXPECT_EQ(reader.Read().latitude, 9.5);
  EXPECT_NE(reader.LatitudeHash(), trailing_zero_hash);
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
    const std::string trace = Trace(kPointFileName, false);
    ASSERT_EQ(trace, Trace(kPointFileName, true));
    ASSERT_EQ(trace.substr(trace.size() - 9), "failure 0");
  }
}

}  // namespace
}  // namespace wegplot
