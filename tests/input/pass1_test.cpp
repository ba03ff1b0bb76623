#include "input/pass1.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>

#include "platform/failure.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"
#include "textio/field_input.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

constexpr const char* kDataFile = "WEG.DAT";
constexpr const char* kPointFile = "POINTS";

// Every count as the observer is told of it: "T2" is TrackCount 2.
struct CountLog final : CountObserver {
  void CountRose(Count count, std::int64_t value) override {
    static constexpr char kLetters[] = {'C', 'W', 'T', 'R'};
    if (!told.empty()) told += ' ';
    told += kLetters[static_cast<int>(count)] + std::to_string(value);
  }
  std::string told;
};

// Pass 1 over one WEG.DAT in a scratch directory.
struct Pass1Run {
  explicit Pass1Run(std::string_view data, int threads = 1) {
    WriteFile(kDataFile, data);
    {
      InputFile in(kDataFile);
      OutputFile out(kPointFile);
      try {
        RunPass1(in, out, state, counts, threads);
      } catch (const Failure& failure) {
        code = failure.code();
      }
      out.Close();
    }
    points = ReadFile(kPointFile);
  }

  ScratchDir dir;
  CountLog counts;
  Pass1State state;
  std::string points;
  int code = 0;
};

struct Counts {
  std::int64_t comments, waypoints, tracks, routes;
};

void ExpectCounts(const Counters& c, Counts expected) {
  EXPECT_EQ(c.comments, expected.comments);
  EXPECT_EQ(c.waypoints, expected.waypoints);
  EXPECT_EQ(c.tracks, expected.tracks);
  EXPECT_EQ(c.routes, expected.routes);
}

TEST(RunPass1, ClassifiesEveryLine) {
  struct Case {
    const char* what;
    const char* data;
    Counts counts;
    const char* points;
  };
  const Case cases[] = {
      {"hemisphere letters start unprefixed track points",
       "N36 12.000 W115 18.000 x\r\nS01 30.000 E002 00.000 x\r\n", {0, 0, 2, 0},
       "T, 36.2 ,-115.3 \r\nT,-1.5 , 2 \r\n"},
      {"prefixed track point and waypoint",
       "T  N01 00.000 E002 00.000 x\r\nW  RIVER  N40 15.000 W075 30.000 x\r\n", {0, 1, 1, 0},
       "T, 1 , 2 \r\nW, 40.25 ,-75.5 ,RIVER\r\n"},
      {"small letters, one blank, a leading blank",
       "n36 12.000 W115 18.000 x\r\ns01 30.000 E002 00.000 x\r\nT N01 00.000 E002 00.000 x\r\n"
       " T  N01 00.000 E002 00.000 x\r\nW RIVER\r\n",
       {5, 0, 0, 0}, ""},
      {"Route Data only exactly",
       "Route data\r\nRoute Data \r\n Route Data\r\nROUTE DATA\r\n", {4, 0, 0, 0}, ""},
      {"route lines outside a block", "E  END\r\nR  01 X\r\n", {2, 0, 0, 0}, ""},
      {"short lines", "T\r\nW \r\nTT\r\n", {3, 0, 0, 0}, ""},
      {"a final empty line is a comment", "A\r\n\r\n", {2, 0, 0, 0}, ""},
      {"a last line without a line break", "A\r\nT  N01 00.000 E002 00.000 x", {1, 0, 1, 0},
       "T, 1 , 2 \r\n"},
      {"Ctrl-Z ends the data", "A\r\nB\x1AN01 00.000 E002 00.000 x\r\n", {2, 0, 0, 0}, ""},
      {"a route block",
       "Route Data\r\nR  07 DESERT RUN\r\nW  START  N36 00.000 W115 18.000 x\r\nE  END\r\n",
       {0, 0, 0, 1}, "Title,DESERT RUN, 7 \r\nR, 36 ,-115.3 ,START\r\n"},
      {"a route block read by fields",
       "Route Data\r\n"
       "  R  01 A\r\n"                                          // indented: still a header
       "\r\n"                                                   // empty field: passed over
       "free text\r\n"                                          // passed over
       "W  P      N01 00.000 E002 00.000 x,junk\r\n"             // cut at the comma
       "E   \r\n"                                               // "E": not the end
       "Route Data\r\n"                                         // passed over
       "\tW  Q      N05 00.000 E006 00.000 x\r\n"               // TAB dropped
       "E  END,tail\r\n"                                        // "tail" is a main line
       "W  S      N07 00.000 E008 00.000 x\r\n",
       {1, 1, 0, 2}, "Title,A, 1 \r\nR, 1 , 2 ,P\r\nR, 5 , 6 ,Q\r\nW, 7 , 8 ,S\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pass1Run run(c.data);
    EXPECT_EQ(run.code, 0);
    ExpectCounts(run.state.counters, c.counts);
    EXPECT_EQ(run.points, c.points);
  }
}

TEST(RunPass1, TellsEachCountAsItRisesAndFoldsOnlyPoints) {
  Pass1Run run(
      "WEG.DAT\r\n"
      "W  CAMP   N36 06.000 W115 09.000 Camp\r\n"
      "T  N36 00.000 W115 18.000 first\r\n"
      "N36 12.000 W115 00.000 second\r\n"
      "Route Data\r\n"
      "R  07 DESERT RUN\r\n"
      "W  START  N35 30.000 W116 00.000 x\r\n"
      "W  FINISH N36 30.000 W114 30.000 x\r\n"
      "E  END\r\n"
      "last\r\n");
  EXPECT_EQ(run.code, 0);
  ExpectCounts(run.state.counters, {2, 1, 2, 2});
  EXPECT_EQ(run.counts.told, "C1 W1 T1 T2 R1 R2 C2");
  EXPECT_EQ(run.state.extents.min_latitude, 35.5);
  EXPECT_EQ(run.state.extents.max_latitude, 36.5);
  EXPECT_EQ(run.state.extents.min_longitude, -116.0);
  EXPECT_EQ(run.state.extents.max_longitude, -114.5);
  EXPECT_EQ(run.state.record_line, "last");
}

TEST(RunPass1, ARouteBlockTellsOnlyTheRouteCount) {
  Pass1Run run("Route Data\r\nR  01 A\r\nW  P      N01 00.000 E002 00.000 x\r\nE  END\r\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.counts.told, "R1");
}

TEST(RunPass1, FailuresLeaveTheLineAndWhatWasDoneBefore) {
  struct Case {
    const char* what;
    const char* data;
    int code;
    const char* record_line;
    Counts counts;
    const char* points;
  };
  const Case cases[] = {
      {"an empty file", "", kInputPastEndOfFile, "", {0, 0, 0, 0}, ""},
      {"only a Ctrl-Z", "\x1A", kInputPastEndOfFile, "", {0, 0, 0, 0}, ""},
      {"a route block without end marker",
       "Route Data\r\nR  01 A\r\nW  P      N01 00.000 E002 00.000 x\r\n", kInputPastEndOfFile,
       "W  P      N01 00.000 E002 00.000 x", {0, 0, 0, 1}, "Title,A, 1 \r\nR, 1 , 2 ,P\r\n"},
      {"a block that ends in E and blanks", "Route Data\r\nE  \r\n", kInputPastEndOfFile, "E",
       {0, 0, 0, 0}, ""},
      {"a prefixed track line without its last blank",
       "A\r\nT  N01 00.000 E002 00.000 x\r\nN01 00.000 E002 00.000\r\nB\r\n",
       kIllegalFunctionCall, "T  N01 00.000 E002 00.000", {1, 0, 1, 0}, "T, 1 , 2 \r\n"},
      {"a comment that begins with N", "Notes\r\n", kIllegalFunctionCall, "T  Notes",
       {0, 0, 0, 0}, ""},
      {"a route waypoint field cut right after its minutes",
       "Route Data\r\nW  P      N01 00.000 E002 00.000,x\r\nE  END\r\n", kIllegalFunctionCall,
       "W  P      N01 00.000 E002 00.000", {0, 0, 0, 0}, ""},
      {"a waypoint without coordinates", "W  RIVER\r\n", kIllegalFunctionCall, "W  RIVER",
       {0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pass1Run run(c.data);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.state.record_line, c.record_line);
    ExpectCounts(run.state.counters, c.counts);
    EXPECT_EQ(run.points, c.points);
  }
}

TEST(RunPass1, APrefixThatWouldOverfillTheLineFails) {
  // 32767 characters is the longest line; the prefix may not make it longer.
  const std::string longest = "N" + std::string(kMaxLineLength - 1, 'x');
  Pass1Run too_long(longest + "\r\n");
  EXPECT_EQ(too_long.code, kIllegalFunctionCall);
  EXPECT_EQ(too_long.state.record_line, longest);

  const std::string fits = "N" + std::string(kMaxLineLength - 4, 'x');
  Pass1Run prefixed(fits + "\r\n");
  EXPECT_EQ(prefixed.code, kIllegalFunctionCall);  // no blanks: the parser fails
  EXPECT_EQ(prefixed.state.record_line, "T  " + fits);
}

TEST(RunPass1, CountsDoNotWrapAtSixteenBits) {
  constexpr int kTracks = 40000;
  std::string data;
  for (int i = 0; i < kTracks; ++i) data += "N01 00.000 E002 00.000 x\r\n";
  Pass1Run run(data);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.state.counters.tracks, kTracks);
  EXPECT_EQ(run.counts.told.substr(run.counts.told.size() - 7), " T40000");
}

TEST(RunPass1, AFailingWriteComesAfterTheWaypointCountsButBeforeTheTrackCount) {
  // The point file is the full device: the record that fills the 512-byte
  // buffer fails to reach the disk, and nothing of it is folded or told.
  struct Case {
    const char* line;
    Counts counts;
  };
  const Case cases[] = {
      {"T  N01 00.000 E002 00.000 x\r\n", {0, 0, 0, 0}},
      {"W  RIVER  N40 15.000 W075 30.000 x\r\n", {0, 1, 0, 0}},
      {"Route Data\r\nW  RIVER  N40 15.000 W075 30.000 x\r\nE  END\r\n", {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScratchDir dir;
    WriteFile(kDataFile, c.line);
    ASSERT_EQ(::symlink("/dev/full", kPointFile), 0);
    InputFile in(kDataFile);
    OutputFile out(kPointFile);
    out.Write(std::string(OutputFile::kBufferSize - 4, 'x'));
    Pass1State state;
    CountLog counts;
    EXPECT_EQ(CodeOf([&] { RunPass1(in, out, state, counts); }), kDiskFull);
    ExpectCounts(state.counters, c.counts);
    EXPECT_EQ(state.extents.max_latitude, 0.0);
    EXPECT_EQ(counts.told, "");
  }
}

// What one run of pass 1 over `data` leaves, the point file optionally
// the full device after `prefill` bytes, so a write fails partway.
struct Pass1Outcome {
  int code = 0;
  std::string record_line;
  std::array<std::int64_t, 4> counts = {};
  std::string points;
  std::string told;
};

void ExpectSameOutcome(const Pass1Outcome& got, const Pass1Outcome& expected) {
  EXPECT_EQ(got.code, expected.code);
  EXPECT_EQ(got.record_line, expected.record_line);
  EXPECT_EQ(got.counts, expected.counts);
  EXPECT_EQ(got.points, expected.points);
  EXPECT_EQ(got.told, expected.told);
}

Pass1Outcome RunOver(const std::string& data, InputBytes form, std::size_t prefill, bool full) {
  ScratchDir dir;
  WriteFile(kDataFile, data);
  if (full) {
    EXPECT_EQ(::symlink("/dev/full", kPointFile), 0);
  }
  Pass1Outcome outcome;
  Pass1State state;
  CountLog counts;
  {
    InputFile in(kDataFile, form);
    OutputFile out(kPointFile);
    out.Write(std::string(prefill, 'x'));
    outcome.code = CodeOf([&] {
      RunPass1(in, out, state, counts);
      out.Close();
    });
  }
  if (!full) outcome.points = ReadFile(kPointFile);
  outcome.record_line = state.record_line;
  const std::array kinds = {Count::kComments, Count::kWaypoints, Count::kTracks, Count::kRoutes};
  for (std::size_t i = 0; i < kinds.size(); ++i) outcome.counts[i] = state.counters.Of(kinds[i]);
  outcome.told = counts.told;
  return outcome;
}

// The same bytes with a NUL before every line end: the lines read the same,
// but none can be taken in place, so pass 1 copies every one.
std::string WithNulBeforeLineEnds(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\r' || (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))) out += '\0';
    out += data[i];
  }
  return out;
}

// Generated files of valid lines of every kind, mutated near the read
// chunk's edge (a byte changed, a line end made or cut short) and some
// ending in a line that fails: over 64 KiB, so lines meet that edge. Taken
// in place or copied, pass 1 gives the same records, counts, observer
// calls, failure and record line, also when the point file's disk fills.
TEST(RunPass1, LinesTakenInPlaceGiveWhatCopiedLinesGive) {
  const char* const lines[] = {
      "T  N36 12.000 W115 18.000 x", "S01 30.500 E002 15.250 y",
      "W  RIVER  N40 15.000 W075 30.000 x", "a comment", "",
      "Route Data\r\nR  03 LAKE LOOP\r\nW  P      N01 00.000 E002 00.000 x\r\nE  END"};
  const char* const failing_ends[] = {"", "Notes\r\n", "T  N36 12.000\r\nx\r\n",
                                      "Route Data\r\nR  03 A\r\n"};
  const char mutations[] = {' ', '\r', '\n', 'N', 'S', '1', ',', '"', '\x1a', 'x'};
  std::mt19937 random(1224);
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    std::string data;
    while (data.size() < InputFile::kReadChunk + 4000) {
      data += lines[random() % std::size(lines)];
      data += random() % 16 == 0 ? "\n" : "\r\n";
    }
    const int mutated = round % 4;
    for (int m = mutated; m > 0; --m) {
      data[InputFile::kReadChunk - 200 + random() % 400] = mutations[random() % sizeof mutations];
    }
    const char* failing_end = failing_ends[round % std::size(failing_ends)];
    if (round % 6 == 2) {
      // A line too long to read (5) that runs over the next chunk's edge, so
      // its reading refills the buffer the line before it lay in.
      failing_end = "";
      while (data.size() < 2 * InputFile::kReadChunk - 1000) data += "a comment\r\n";
      data += std::string(kMaxLineLength + 1, 'x') + "\r\n";
      data += std::string(InputFile::kReadChunk, 'y');  // the refill fills the buffer
    }
    data += failing_end;
    if (round % 3 == 0) data += "T  N36 12.000 W115 18.000 x";  // no line end at the end
    const InputBytes form = round % 2 == 0 ? InputBytes::kAsStored : InputBytes::kLfLineEnds;
    const bool full = round % 5 == 4;
    const std::size_t prefill = full ? OutputFile::kBufferSize - 1 - random() % 100 : 0;
    const Pass1Outcome in_place = RunOver(data, form, prefill, full);
    ExpectSameOutcome(in_place, RunOver(WithNulBeforeLineEnds(data), form, prefill, full));
    if (full) {
      EXPECT_EQ(in_place.code, kDiskFull);
    } else if (round % 6 == 2 && mutated == 0) {
      EXPECT_EQ(in_place.code, kIllegalFunctionCall);
      EXPECT_EQ(in_place.record_line, "a comment");
    } else if (mutated == 0 && *failing_end == '\0') {
      EXPECT_EQ(in_place.code, 0);
      EXPECT_GT(in_place.counts[2], 300);
    }
  }
}

// Files of many jobs' worth of lines of every kind, whole or ending in a
// failure of the parsing or of the reading (the first one in file order
// counts, so a parse failure comes before a read-past-end after it): with
// 2 and with 8 threads pass 1 tells the same counts in the same order,
// writes the same point file, keeps the same extents and record line and
// fails alike as one thread does.
TEST(RunPass1, TheThreadCountChangesNothing) {
  std::mt19937_64 random(18);
  auto body = [&](int lines) {
    std::string data;
    for (int i = 0; i < lines; ++i) {
      char text[96];
      const int kind = static_cast<int>(random() % 40);
      if (kind == 0) {
        std::snprintf(text, sizeof text, "W  WP%04d N%02d %06.3f W%03d %06.3f x\r\n", i,
                      static_cast<int>(random() % 90), static_cast<double>(random() % 60000) / 1000,
                      static_cast<int>(random() % 180), static_cast<double>(random() % 60000) / 1000);
      } else if (kind == 1) {
        std::snprintf(text, sizeof text, "comment %d\r\n", i);
      } else if (kind == 2) {
        std::snprintf(text, sizeof text,
                      "Route Data\r\nR  %02d ROUTE %d\r\n  W  R%04d  S%02d 01.5 E%03d 02.25 y, z\r\n"
                      "E  END\r\n", i % 100, i, i, i % 90, i % 180);
      } else {
        std::snprintf(text, sizeof text, "%sS%02d %07.4f E%03d %07.4f 2026 %d\r\n",
                      kind % 2 == 0 ? "T  " : "", static_cast<int>(random() % 90),
                      static_cast<double>(random() % 600000) / 10000, static_cast<int>(random() % 180),
                      static_cast<double>(random() % 600000) / 10000, i);
      }
      data += text;
    }
    return data;
  };
  const std::string start = body(2600);
  const std::string end = body(1400);
  const std::string last_line = end.substr(end.rfind('\n', end.size() - 3) + 1);
  const struct {
    std::string data;
    int code;
    std::string record_line;
  } cases[] = {
      {start + end, 0, last_line.substr(0, last_line.size() - 2)},
      {start + "T  N36 00.000 W115 18.000\r\n" + end, kIllegalFunctionCall,
       "T  N36 00.000 W115 18.000"},  // a missing blank
      {start + "W  BAD    N1D400 00.000 W001 00.000 x\r\n" + end, kOverflow,
       "W  BAD    N1D400 00.000 W001 00.000 x"},
      {start + "N36 00.000 W115\r\n" + end + "Route Data\r\nR  01 A\r\n",
       kIllegalFunctionCall, "T  N36 00.000 W115"},  // and then past the end
      {start + end + "Route Data\r\nR  01 A\r\n", kInputPastEndOfFile, "R  01 A"},
  };
  for (const auto& [data, code, record_line] : cases) {
    const Pass1Run one(data, 1);
    EXPECT_EQ(one.code, code);
    EXPECT_EQ(one.state.record_line, record_line);
    EXPECT_GT(one.state.counters.tracks, 2000);
    for (const int threads : {2, 8}) {
      SCOPED_TRACE(threads);
      const Pass1Run many(data, threads);
      EXPECT_EQ(many.code, one.code);
      EXPECT_EQ(many.counts.told, one.counts.told);
      EXPECT_EQ(many.points, one.points);
      EXPECT_EQ(many.state.record_line, one.state.record_line);
      EXPECT_EQ(many.state.extents.min_latitude, one.state.extents.min_latitude);
      EXPECT_EQ(many.state.extents.max_latitude, one.state.extents.max_latitude);
      EXPECT_EQ(many.state.extents.min_longitude, one.state.extents.min_longitude);
      EXPECT_EQ(many.state.extents.max_longitude, one.state.extents.max_longitude);
    }
  }
}

}  // namespace
}  // namespace wegplot
