#include "platform/buffered_output.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/failure_code.h"
#include "support/file_bytes.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::Pattern;
using testing::ReadFile;
using testing::ScratchDir;
using testing::SizeOnDisk;

// A new empty file by that name, open for writing, for the output to take.
int Created(const char* name) { return ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }

TEST(BufferedOutput, ReservedBuffersReachTheDiskInStagesAndCloseGivesSpaceBack) {
  ScratchDir dir;
  BufferedOutput out(Created("out"));
  out.Write(std::string(BufferedOutput::kBufferSize, 'a'));
  const std::int64_t staged = SizeOnDisk("out");
  EXPECT_TRUE(staged == 0 || staged == 512);  // 512 where reserving is refused
  out.Write(std::string(BufferedOutput::kStageSize, 'b'));
  EXPECT_GE(SizeOnDisk("out"), 64 * 1024);
  out.Write(std::string(700, 'c'));
  out.Close();
  EXPECT_EQ(SizeOnDisk("out"), 512 + 64 * 1024 + 700);
  struct stat info;
  ASSERT_EQ(::stat("out", &info), 0);
  EXPECT_LE(info.st_blocks * 512, 128 * 1024) << "reserved space kept after Close";
  EXPECT_EQ(ReadFile("out"),
            std::string(512, 'a') + std::string(64 * 1024, 'b') + std::string(700, 'c'));
}

// Writes an item by Write, or (in_place) where the file lets it, straight
// into its buffer by Room and Wrote.
void WriteItem(BufferedOutput& out, const std::string& item, bool in_place) {
  char* const room = in_place && item.size() < BufferedOutput::kBufferSize ? out.Room() : nullptr;
  if (room == nullptr) {
    out.Write(item);
    return;
  }
  std::memcpy(room, item.data(), item.size());
  out.Wrote(item.size());
}

// Bytes reach the file only when a whole stage is full (or, where reserving
// is refused, a whole buffer), and the bytes on disk are then exactly the
// bytes written so far: items that end on the stage's end, items that cross
// it, items larger than a stage, and single bytes; written by Write or put
// together in place.
TEST(BufferedOutput, StagesReachTheDiskWholeAndInOrderWhateverTheItemSizes) {
  constexpr std::size_t kStage = BufferedOutput::kStageSize;
  const std::vector<std::vector<std::size_t>> cases = {
      {kStage, kStage, 1},                      // ends exactly on the stage's end
      {512, kStage - 1024, 511, 1, 1, 600},     // one byte short, then at and past it
      {kStage - 100, 200, 3 * kStage + 7, 5},   // crosses the end; spans stages
      {1, 2, 3, 509, 513, 1000, 65000, 70000},  // mixed, none on a buffer's end
      std::vector<std::size_t>(700, 300),       // across buffer and stage ends
  };
  for (const bool in_place : {false, true}) {
  for (const auto& sizes : cases) {
    SCOPED_TRACE(::testing::PrintToString(sizes) + (in_place ? " in place" : ""));
    ScratchDir dir;
    // Whether this filesystem lets space be reserved: then a full buffer
    // waits in the stage, otherwise it is on the disk at once.
    std::size_t unit = BufferedOutput::kBufferSize;
    {
      BufferedOutput probe(Created("probe"));
      probe.Write(std::string(BufferedOutput::kBufferSize, 'p'));
      if (SizeOnDisk("probe") == 0) unit = kStage;
    }
    std::string expected;
    BufferedOutput out(Created("out"));
    for (std::size_t size : sizes) {
      const std::string item = Pattern(expected.size(), size);
      if (size == 1) {
        out.Put(item[0]);
      } else {
        WriteItem(out, item, in_place);
      }
      expected += item;
      const std::size_t on_disk = static_cast<std::size_t>(SizeOnDisk("out"));
      ASSERT_EQ(on_disk, expected.size() / unit * unit);
      ASSERT_EQ(ReadFile("out"), expected.substr(0, on_disk));
    }
    out.Close();
    EXPECT_EQ(ReadFile("out"), expected);
  }
  }
}

// A small filesystem of its own shows that reserving ahead never moves the
// failure of a full disk: the write that fills the buffer that finds no room
// fails, and the file keeps every byte that fitted; for short items and for
// items longer than a buffer. Mounting it needs root;
// as root the test runs (on the CI machine a refused mount fails it).
TEST(BufferedOutput, FullDiskShowsAtTheSameBufferWithReservation) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may mount the small filesystem";
  constexpr std::int64_t kMiB = 1024 * 1024;
  struct Case {
    const char* size_option;
    std::int64_t capacity;
  };
  // 4 MiB: every reservation succeeds until the disk is full, and the first
  // buffer past it finds no room. 2.5 MiB and 1 MiB + 4 KiB: the last
  // reservation is refused with room left, and buffers go out on their own
  // until the room is used up.
  // Long items of 4263 bytes: on each of the disks one ends inside the
  // buffer that finds no room, so it is the next one, which fills that
  // buffer, that must fail.
  for (const std::int64_t step : {std::int64_t{100}, std::int64_t{4263}}) {
  for (const bool in_place : {false, true}) {
  for (const Case& c : {Case{"size=4m", 4 * kMiB}, Case{"size=2560k", 2 * kMiB + kMiB / 2},
                        Case{"size=1028k", kMiB + 4096}}) {
    SCOPED_TRACE(std::string(c.size_option) + (in_place ? " in place" : "") + ", items of " +
                 std::to_string(step));
    ScratchDir dir;
    std::filesystem::create_directory("small");
    REQUIRE_TOOL(::mount("tmpfs", "small", "tmpfs", 0, c.size_option) == 0,
                 std::string("a tmpfs mount for root (") + std::strerror(errno) + ")");
    int code = 0;
    std::int64_t written_before_failure = -1;
    std::string expected;
    {
      BufferedOutput out(Created("small/out"));
      for (std::int64_t total = 0; total < 2 * c.capacity; total += step) {
        const std::string item = Pattern(expected.size(), static_cast<std::size_t>(step));
        expected += item;
        code = CodeOf([&] { WriteItem(out, item, in_place); });
        if (code != 0) {
          written_before_failure = total;
          break;
        }
      }
    }
    const std::int64_t size = SizeOnDisk("small/out");
    const std::string kept = ReadFile("small/out");
    ::umount("small");
    EXPECT_EQ(code, kDiskFull);
    // The buffer after the last that fits fails at the write that fills it.
    EXPECT_EQ(size, c.capacity);
    EXPECT_EQ(written_before_failure / step, (c.capacity + 512 - 1) / step);
    EXPECT_TRUE(kept == expected.substr(0, static_cast<std::size_t>(c.capacity)));
  }
  }
  }
}

TEST(BufferedOutput, DestructorWritesOutTheBuffer) {
  ScratchDir dir;
  {
    BufferedOutput out(Created("out"));
    out.Write("0\r\nSECTION\r\n");
  }
  EXPECT_EQ(ReadFile("out"), "0\r\nSECTION\r\n");
}

}  // namespace
}  // namespace wegplot
