/*
 * Checks the text form in which GPX points pass through the point file: AppendPointRecord writes a
 * record and PointFileReader reads it back. Coordinates and elevations travel as the 16 hex digits
 * of the double's bits, and names follow their byte count, so neither rounding nor odd characters
 * can change them. The tests fix the exact bytes, send many doubles through a real file, and then
 * feed the reader cut or damaged records to see which failure code each gives.
 */
#include "input/gpx_point_records.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "input/point_file_writer.h"
#include "platform/failure.h"
#include "platform/output_file.h"
#include "support/scratch_dir.h"
#include "support/failure_code.h"

namespace wegplot {
namespace {

PointRecord Gpx(RecordKind kind, double latitude, double longitude, std::string_view text = {}) {
  PointRecord record;
  record.kind = kind;
  record.gpx = true;
  record.latitude = latitude;
  record.longitude = longitude;
  record.text = text;
  return record;
}

// The record is taken by value, so the caller's own copy stays without an elevation.
PointRecord WithElevation(PointRecord record, double elevation) {
  record.has_elevation = true;
  record.elevation = elevation;
  return record;
}

// The bytes of each record, and every record read back as it was written,
// among the point file's other records and unknown tags.
TEST(GpxPointRecords, WrittenAndReadBackWhole) {
  // The count of 12 takes in the NUL inside the literal and the one that ends it. With the two
  // UTF-8 bytes of ß the name has 14 bytes, hence the "14:" below: the length counts bytes, not
  // characters.
  const std::string odd_name = std::string("A, \"B\"\r\nC\0D", 12) + "\xC3\x9F";
  PointRecord header = Gpx(RecordKind::kRouteHeader, 0, 0, "Loop");
  header.route_number = 5;
  // 47.5 is 1.484375 * 2^5, so its bits are 4047c00000000000. An absent elevation leaves its field
  // empty, and an empty name is still written, as "0:".
  const struct {
    PointRecord record;
    std::string bytes;
  } cases[] = {
      {WithElevation(Gpx(RecordKind::kTrackPoint, 47.5, 8.5), 512.25),
       "GT,4047c00000000000,4021000000000000,4080020000000000\r\n"},
      {Gpx(RecordKind::kTrackPoint, 1e-07, -0.5), "GT,3e7ad7f29abcaf48,bfe0000000000000,\r\n"},
      {Gpx(RecordKind::kWaypoint, 40.25, -75.5, "A, \"B\""),
       "GW,4044200000000000,c052e00000000000,,6:A, \"B\"\r\n"},
      {WithElevation(Gpx(RecordKind::kRouteWaypoint, -33.9, 18.4, ""), -12.5),
       "GR,c040f33333333333,4032666666666666,c029000000000000,0:\r\n"},
      {Gpx(RecordKind::kWaypoint, 0.1, 0.2, odd_name),
       "GW,3fb999999999999a,3fc999999999999a,,14:" + odd_name + "\r\n"},
      {header, "GH,5,4:Loop\r\n"},
      {Gpx(RecordKind::kRunStart, 0, 0, "TRACK-DAY_1"), "GS,11:TRACK-DAY_1\r\n"},
  };
  // A record without GPX bits and a line with an unknown tag come first, to show that the GPX
  // forms can share a file with them.
  std::string file = "T, 1 , 2 \r\nGX,junk\r\n";
  for (const auto& c : cases) {
    std::string bytes;
    AppendPointRecord(bytes, c.record);
    EXPECT_EQ(bytes, c.bytes);
    file += bytes;
  }
  BufferedInput in(BufferedInput::FromMemory{}, file);
  PointFileReader reader(in);
  EXPECT_EQ(reader.Read().kind, RecordKind::kTrackPoint);
  // The unknown tag is not skipped with its line: the tag and the field after it come back as two
  // reads, which must both be made before the cases below line up.
  EXPECT_EQ(reader.Read().text, "GX");
  EXPECT_EQ(reader.Read().text, "junk");
  for (const auto& c : cases) {
    // Fields a record does not have are compared too, so a value left over from the record before
    // would show: the route header must read latitude 0 right after a waypoint at 0.1, and the run
    // start must not keep route number 5.
    const PointRecord& got = reader.Read();
    EXPECT_EQ(got.kind, c.record.kind) << c.bytes;
    EXPECT_TRUE(got.gpx);
    EXPECT_EQ(got.latitude, c.record.latitude) << c.bytes;
    EXPECT_EQ(got.longitude, c.record.longitude) << c.bytes;
    EXPECT_EQ(got.has_elevation, c.record.has_elevation) << c.bytes;
    EXPECT_EQ(got.elevation, c.record.elevation) << c.bytes;
    EXPECT_EQ(got.text, c.record.text) << c.bytes;
    EXPECT_EQ(got.route_number, c.record.route_number) << c.bytes;
  }
  EXPECT_TRUE(reader.AtEnd());
}

// Any double comes back bit for bit: the drawing has the value pass 1
// parsed. Through a file, so the read buffer's ends cut records anywhere.
TEST(GpxPointRecords, EveryDoubleComesBackExactly) {
  testing::ScratchDir dir;
  // The fixed seed makes every run test the same values, so a failure can be repeated.
  std::mt19937_64 random(27);
  std::vector<double> values;
  OutputFile out("points", nullptr, OutputKind::kOwnFile);
  std::string record;
  for (int i = 0; i < 300000; ++i) {
    // Even rounds take any 64 bits as a double, which reaches very small and very large
    // magnitudes; infinities and NaNs are replaced by a plain number.
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) value = static_cast<double>(i) * 1e-3;
    // Odd rounds take 53 random bits as a fraction from 0 up to but not including 1, and scale it
    // to the range from -90 to 90.
    if (i % 2) value = std::ldexp(static_cast<double>(random() >> 11), -53) * 180 - 90;
    values.push_back(value);
    // AppendPointRecord adds to the string, so without this each write would repeat all the
    // records before it.
    record.clear();
    PointRecord point = Gpx(i % 3 ? RecordKind::kTrackPoint : RecordKind::kWaypoint, value, -value,
                            i % 3 ? "" : "name");
    // Every third record is a named waypoint and every fifth has no elevation, so all four
    // combinations occur. The reading loop works out the same remainders from the index; change
    // both together.
    AppendPointRecord(record, i % 5 ? WithElevation(point, value) : point);
    out.Write(record);
  }
  BufferedInput in(BufferedInput::kReadBack, out.Release());
  PointFileReader reader(in);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double value = values[i];
    const PointRecord& got = reader.Read();
    // Comparing bits instead of values also tells -0 from 0, which == does not.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got.latitude), std::bit_cast<std::uint64_t>(value));
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got.longitude), std::bit_cast<std::uint64_t>(-value));
    ASSERT_EQ(got.has_elevation, i % 5 != 0);
    if (got.has_elevation) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got.elevation), std::bit_cast<std::uint64_t>(value));
    }
    ASSERT_EQ(got.text, i % 3 ? "" : "name");
  }
  EXPECT_TRUE(reader.AtEnd());
}

TEST(GpxPointRecords, ACutOrBrokenRecordFails) {
  const std::string lat = "4047c00000000000", lon = "4021000000000000";
  // Data that stops too early gives kInputPastEndOfFile, as when "10:" promises ten bytes and
  // three follow. A byte that does not fit gives kIllegalFunctionCall: in "3:abcd" the "d" stands
  // where the line end is due.
  const struct {
    std::string bytes;
    int code;
  } cases[] = {
      {"GT," + lat + "," + lon, kInputPastEndOfFile},
      {"GW," + lat + "," + lon + ",,10:abc", kInputPastEndOfFile},
      {"GW," + lat + "," + lon + ",,3:abc", kInputPastEndOfFile},
      {"GT," + lat + "," + lon + "," + lat + "," + lat + "\r\n", kIllegalFunctionCall},
      {"GT,4047c0000000000g," + lon + ",\r\n", kIllegalFunctionCall},
      {"GT,47.5," + lon + ",\r\n", kIllegalFunctionCall},
      {"GT,," + lon + ",\r\n", kIllegalFunctionCall},
      {"GW," + lat + "," + lon + ",\r\n", kIllegalFunctionCall},
      {"GT," + lat + "," + lon + ",\r" + lat, kIllegalFunctionCall},
      {"GS,3:abcd\r\n", kIllegalFunctionCall},
      {"GS,99999999999:a\r\n", kIllegalFunctionCall},
  };
  for (const auto& c : cases) {
    BufferedInput in(BufferedInput::FromMemory{}, c.bytes);
    PointFileReader reader(in);
    EXPECT_EQ(testing::CodeOf([&] { reader.Read(); }), c.code) << c.bytes;
  }
}

// The bits are lower-case hex digits and nothing else: every other byte,
// in either half of a number, at its first and last digit, fails with 5
// (a Ctrl-Z ends the data there: 62).
TEST(GpxPointRecords, AnyByteButAHexDigitFails) {
  const std::string lat = "4047c00000000000", lon = "4021000000000000";
  for (int c = 0; c < 256; ++c) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    // These are the first and last digits of each half of eight.
    for (const std::size_t at : {0, 7, 8, 15}) {
      std::string bad = lat;
      bad[at] = static_cast<char>(c);
      const std::string bytes = "GT," + lon + "," + bad + ",\r\n";
      BufferedInput in(BufferedInput::FromMemory{}, bytes);
      PointFileReader reader(in);
      // Stays 0 when the read fails, and is compared only for a valid digit.
      double longitude = 0;
      const int code = testing::CodeOf([&] { longitude = reader.Read().longitude; });
      const int expected = digit ? 0 : c == kCtrlZ ? kInputPastEndOfFile : kIllegalFunctionCall;
      EXPECT_EQ(code, expected) << c << " at " << at;
      if (digit) {
        const int value = c <= '9' ? c - '0' : c - 'a' + 10;
        // Digit 0 is the highest of the 16, so it moves by 60 bits and digit 15 by none. An "f" at
        // 7 moves by 32 and makes 4047c00f00000000.
        const int shift = static_cast<int>(4 * (15 - at));
        const std::uint64_t bits = (0x4047c00000000000ULL & ~(0xFULL << shift)) |
                                   static_cast<std::uint64_t>(value) << shift;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(longitude), bits) << c << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace wegplot
