#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "support/background_run.h"
#include "support/failure_code.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;


std::string ReadAll(InputFile& in) {
  std::string bytes;
  for (int c = in.Get(); c != kEndOfData; c = in.Get()) bytes.push_back(static_cast<char>(c));
  return bytes;
}

std::string ReadAllInSpans(InputFile& in) {
  std::string bytes;
  for (std::string_view span = in.Available(); !span.empty(); span = in.Available()) {
    bytes.append(span);
    in.Consume(span.size());
  }
  return bytes;
}

// Bytes [from, from + size) of a file whose byte i is 'a' + i % 23: a
// piece written to the wrong place or twice shows in the file's bytes.
std::string Pattern(std::size_t from, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (from + i) % 23);
  return bytes;
}

off_t SizeOnDisk(const char* name) {
  struct stat info;
  return ::stat(name, &info) == 0 ? info.st_size : -1;
}

TEST(ErrorCodeForErrno, MapsEveryKnownErrorOfEveryOperation) {
  struct Case {
    int os_error;
    FileOperation operation;
    int code;
  };
  const Case cases[] = {
      {ENOENT, FileOperation::kOpenRead, kFileNotFound},
      {ENOENT, FileOperation::kDelete, kFileNotFound},
      {ENOENT, FileOperation::kCreate, kPathNotFound},
      {ENOTDIR, FileOperation::kOpenRead, kPathNotFound},
      {ENOTDIR, FileOperation::kCreate, kPathNotFound},
      {ENOSPC, FileOperation::kWrite, kDiskFull},
      {EDQUOT, FileOperation::kClose, kDiskFull},
      {EMFILE, FileOperation::kCreate, kTooManyFiles},
      {ENFILE, FileOperation::kOpenRead, kTooManyFiles},
      {EROFS, FileOperation::kCreate, kPermissionDenied},
      {EAGAIN, FileOperation::kOpenRead, kPermissionDenied},
      {EWOULDBLOCK, FileOperation::kWrite, kPermissionDenied},
      {ETXTBSY, FileOperation::kCreate, kPermissionDenied},
      {EACCES, FileOperation::kCreate, kPathFileAccessError},
      {EPERM, FileOperation::kDelete, kPathFileAccessError},
      {EISDIR, FileOperation::kCreate, kPathFileAccessError},
      {EISDIR, FileOperation::kDelete, kPathFileAccessError},
      {ENOMEDIUM, FileOperation::kRead, kDiskNotReady},
      {EMEDIUMTYPE, FileOperation::kOpenRead, kDiskMediaError},
      {EIO, FileOperation::kWrite, kDeviceFault},
      {EIO, FileOperation::kRead, kDeviceIoError},
      {ENXIO, FileOperation::kOpenRead, kDeviceUnavailable},
      {ENODEV, FileOperation::kCreate, kDeviceUnavailable},
      {EBADF, FileOperation::kRead, kDeviceIoError},
      {0x7fff, FileOperation::kWrite, kDeviceIoError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorCodeForErrno(c.os_error, c.operation), c.code)
        << "errno " << c.os_error << ", operation " << static_cast<int>(c.operation);
  }
}

// Bytes in memory read by the same rules: a Ctrl-Z ends them, and the end
// stays met.
TEST(InputFile, BytesFromMemory) {
  InputFile in(InputFile::FromMemory{}, std::string_view("ab\x1a" "cd", 5));
  EXPECT_EQ(ReadAll(in), "ab");
  EXPECT_EQ(in.Peek(), kEndOfData);
  InputFile empty(InputFile::FromMemory{}, "");
  EXPECT_EQ(empty.Get(), kEndOfData);
  EXPECT_TRUE(empty.Available().empty());
}

TEST(InputFile, OpenFailuresRaiseTheirCodes) {
  ScratchDir dir;
  std::filesystem::create_directory("WEG.DAT");
  WriteFile("plain", "x");
  EXPECT_EQ(CodeOf([] { InputFile in("MISSING.DAT"); }), kFileNotFound);
  EXPECT_EQ(CodeOf([] { InputFile in("nodir/WEG.DAT"); }), kPathNotFound);
  EXPECT_EQ(CodeOf([] { InputFile in("plain/WEG.DAT"); }), kPathNotFound);
  EXPECT_EQ(CodeOf([] { InputFile in("WEG.DAT"); }), kPathFileAccessError);
}

// A symbolic link that leads into a missing directory is a missing path,
// however it gets there; one that leads to a missing file in an existing
// directory is a missing file.
TEST(InputFile, DanglingLinksRaiseByWhereTheyLead) {
  ScratchDir dir;
  std::filesystem::create_directory("sub");
  std::filesystem::create_directory("sub/inner");
  std::filesystem::create_directory("top-only");
  const struct {
    const char* link;
    const char* target;
    int code;
  } cases[] = {
      {"into-missing-dir", "nodir/WEG.DAT", kPathNotFound},
      {"absolute-into-missing-dir", "/nonexistent-wegplot-dir/WEG.DAT", kPathNotFound},
      {"chain", "into-missing-dir", kPathNotFound},
      // A relative target is read from the link's own directory.
      {"sub/to-top-only", "top-only/WEG.DAT", kPathNotFound},
      {"sub/to-inner", "inner/WEG.DAT", kFileNotFound},
      {"sub/up-into-missing-dir", "../nodir/WEG.DAT", kPathNotFound},
      {"missing-in-existing-dir", "sub/missing", kFileNotFound},
      {"to-missing-file", "missing", kFileNotFound},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::symlink(c.target, c.link), 0) << c.link;
  }
  for (const auto& c : cases) {
    EXPECT_EQ(CodeOf([&] { InputFile in(c.link); }), c.code) << c.link;
  }
}

TEST(InputFile, DataEndsAtTheFirstCtrlZAndStaysEnded) {
  ScratchDir dir;
  WriteFile("a", std::string("ab\r\n\x1a" "cd\x1a", 8));
  InputFile in("a");
  EXPECT_EQ(in.Peek(), 'a');
  EXPECT_EQ(in.Get(), 'a');
  EXPECT_EQ(ReadAll(in), "b\r\n");
  EXPECT_EQ(in.Peek(), kEndOfData);
  EXPECT_EQ(in.Get(), kEndOfData);
  EXPECT_TRUE(in.Available().empty());
}

TEST(InputFile, EmptyFileEndsAtOnce) {
  ScratchDir dir;
  WriteFile("a", "");
  InputFile in("a");
  EXPECT_EQ(in.Peek(), kEndOfData);
  EXPECT_TRUE(in.Available().empty());
  EXPECT_EQ(in.Get(), kEndOfData);
}

// Files of several read chunks, with a Ctrl-Z just behind a chunk boundary,
// read the same byte by byte and in spans.
TEST(InputFile, ReadsAcrossChunksByteWiseAndInSpans) {
  ScratchDir dir;
  std::string data;
  for (std::size_t i = 0; data.size() < 3 * InputFile::kReadChunk + 100; ++i) {
    data.push_back(static_cast<char>('0' + i % 10));
  }
  std::string with_ctrl_z = data.substr(0, InputFile::kReadChunk + 1) + "\x1a" + "tail";
  WriteFile("plain", data);
  WriteFile("ctrlz", with_ctrl_z);
  WriteFile("ctrlz-at-boundary", data.substr(0, InputFile::kReadChunk) + "\x1a" + "tail");
  {
    InputFile in("plain");
    EXPECT_EQ(ReadAll(in), data);
  }
  {
    InputFile in("plain");
    EXPECT_EQ(ReadAllInSpans(in), data);
  }
  {
    InputFile in("ctrlz");
    EXPECT_EQ(ReadAllInSpans(in), data.substr(0, InputFile::kReadChunk + 1));
    EXPECT_EQ(in.Get(), kEndOfData);
  }
  {
    InputFile in("ctrlz-at-boundary");
    EXPECT_EQ(ReadAll(in), data.substr(0, InputFile::kReadChunk));
    EXPECT_EQ(in.Peek(), kEndOfData);
  }
}

// What kLfLineEnds makes of a whole file, byte by byte: the reference the
// buffered translation is checked against.
std::string WithLfLineEnds(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  const bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    if (!(bom && i < 3)) out += bytes[i];
  }
  return out;
}

TEST(InputFile, LfLineEndsFormReadsLoneLfsAsCrLfAndPassesOverAnOpeningMark) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string bytes;
    std::string read;
  };
  const Case cases[] = {
      {"A\nB\r\nC\n", "A\r\nB\r\nC\r\n"},
      {"\n", "\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"\r\n", "\r\n"},
      {"\r\r\n", "\r\r\n"},
      {std::string("\r\0\n", 3), std::string("\r\0\r\n", 4)},  // the previous byte, a NUL
      {"A\n\rB\n\r", "A\r\n\rB\r\n\r"},
      {"A\n\x1a\n", "A\r\n"},
      {bom + "W  X", "W  X"},
      {bom, ""},
      {bom + "\n", "\r\n"},
      {bom + bom + "A", bom + "A"},
      {"A" + bom, "A" + bom},
      {"\xEF\xBB", "\xEF\xBB"},
      {"\xEF\xBB\x1a\xBF", "\xEF\xBB"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(WithLfLineEnds(c.bytes), c.read);
    InputFile memory(InputFile::FromMemory{}, c.bytes, InputBytes::kLfLineEnds);
    EXPECT_EQ(ReadAll(memory), c.read);
    ScratchDir dir;
    WriteFile("WEG.DAT", c.bytes);
    InputFile file("WEG.DAT", InputBytes::kLfLineEnds);
    EXPECT_EQ(ReadAllInSpans(file), c.read);
    EXPECT_EQ(file.Get(), kEndOfData);
    // Read as stored, nothing changes.
    InputFile stored(InputFile::FromMemory{}, c.bytes);
    EXPECT_EQ(ReadAll(stored), c.bytes.substr(0, c.bytes.find('\x1a')));
  }
}

// Files of several chunks: a CR that ends one chunk and the LF that starts
// the next stay one CR LF, a LF after any other byte there becomes CR LF, a
// chunk of LFs alone doubles, and random line-end noise reads as the
// reference says, byte by byte and in spans.
TEST(InputFile, LfLineEndsFormHoldsAcrossChunks) {
  constexpr std::size_t kChunk = InputFile::kReadChunk;
  const std::string pad(kChunk - 1, 'x');
  std::mt19937 random(8);
  std::string noise = "\xEF\xBB\xBF";
  while (noise.size() < 3 * kChunk + 7) noise += "\r\n\0a"[random() % 4];
  std::vector<std::string> files = {
      pad + "\r\nB\n",
      pad + "A\nB",
      pad + "\r" + std::string(kChunk, '\n'),
      std::string(2 * kChunk + 3, '\n'),
      noise,
      noise.substr(0, 2 * kChunk) + "\x1a\n",
  };
  // CR LF text with one lone LF, wherever it falls.
  std::string crlf;
  while (crlf.size() < 2 * kChunk + 64) crlf += "ab\r\n";
  for (std::size_t at : {0, 1, 14, 15, 16, 17, 31, 32, 33}) {
    for (std::size_t base : {std::size_t{0}, kChunk - 20, kChunk, 2 * kChunk}) {
      std::string one = crlf;
      one[base + at] = '\n';
      files.push_back(one);
    }
  }
  ScratchDir dir;
  for (const std::string& bytes : files) {
    SCOPED_TRACE(bytes.size());
    WriteFile("WEG.DAT", bytes);
    const std::string expected = WithLfLineEnds(bytes);
    InputFile bytewise("WEG.DAT", InputBytes::kLfLineEnds);
    EXPECT_TRUE(ReadAll(bytewise) == expected);
    InputFile spans("WEG.DAT", InputBytes::kLfLineEnds);
    EXPECT_TRUE(ReadAllInSpans(spans) == expected);
  }
  EXPECT_EQ(WithLfLineEnds(pad + "\r\nB\n"), pad + "\r\nB\r\n");
  EXPECT_EQ(WithLfLineEnds(pad + "A\nB"), pad + "A\r\nB");
}

// A byte order mark that arrives in pieces (a pipe delivers what has been
// written so far) is still recognised at the start.
TEST(InputFile, ByteOrderMarkArrivingInPiecesIsPassedOver) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("WEG.DAT", 0600), 0);
  std::thread writer([] {
    const int fd = ::open("WEG.DAT", O_WRONLY);
    for (std::string_view piece : {"\xEF", "\xBB", "\xBFW\n"}) {
      ASSERT_EQ(::write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
  });
  InputFile in("WEG.DAT", InputBytes::kLfLineEnds);
  const std::string read = ReadAll(in);
  writer.join();
  EXPECT_EQ(read, "W\r\n");
}

// A head taken from the descriptor first reads as if it had never left:
// the opening mark, a lone LF at the seam and a Ctrl-Z in the head alike.
TEST(InputFile, HeadFromADescriptorReadsAsTheWholeFile) {
  const std::string whole = "\xEF\xBB\xBFW  A\nT  N\r\n\nX" + std::string(3 * InputFile::kReadChunk, 'y') +
                            "\n\x1a" "after";
  for (std::size_t cut : {std::size_t{3}, std::size_t{4}, std::size_t{7}, std::size_t{9},
                          std::size_t{12}, InputFile::kReadChunk}) {
    ScratchDir dir;
    WriteFile("in", whole.substr(cut));
    for (InputBytes form : {InputBytes::kAsStored, InputBytes::kLfLineEnds}) {
      InputFile in(InputFile::FromDescriptor{}, ::open("in", O_RDONLY | O_CLOEXEC),
                   std::string_view(whole).substr(0, cut), form);
      const std::string expected = form == InputBytes::kLfLineEnds
                                       ? WithLfLineEnds(whole)
                                       : whole.substr(0, whole.find('\x1a'));
      EXPECT_EQ(ReadAll(in), expected) << cut;
    }
  }
  InputFile ended(InputFile::FromDescriptor{}, ::open("/dev/null", O_RDONLY | O_CLOEXEC),
                  "A\x1a", InputBytes::kAsStored);
  EXPECT_EQ(ReadAll(ended), "A");
}

TEST(InputFile, ClosedFileReadsAsEnded) {
  ScratchDir dir;
  WriteFile("a", "abc");
  InputFile in("a");
  EXPECT_EQ(in.Get(), 'a');
  in.Close();
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(in.Get(), kEndOfData);
  in.Close();
}

TEST(OutputFile, WritesEveryByteInOrderAndReplacesAnEarlierFile) {
  ScratchDir dir;
  WriteFile("out", std::string(5000, 'z'));
  std::string expected;
  {
    OutputFile out("out");
    EXPECT_EQ(SizeOnDisk("out"), 0);
    // Item sizes around the buffer size, so items end just before, at and
    // past the buffer's end.
    for (std::size_t size : {1, 510, 1, 1, 511, 512, 513, 1500, 0, 3}) {
      std::string item(size, static_cast<char>('a' + expected.size() % 26));
      out.Write(item);
      expected += item;
    }
    out.Put('!');
    expected += '!';
    out.Close();
    EXPECT_FALSE(out.IsOpen());
  }
  EXPECT_EQ(ReadFile("out"), expected);
}

// Buffers whose space is reserved reach the disk a stage at a time; at
// Close the file holds exactly what was written and keeps no reserved space.
// An unnamed file shows in no folder, reads back what was written, and is
// gone with its last descriptor; a missing folder is a missing path.
TEST(OutputFile, UnnamedFileLeavesNoName) {
  ScratchDir dir;
  {
    OutputFile out(OutputFile::Unnamed{}, ".");
    out.Write(Pattern(0, 3 * OutputFile::kStageSize));
    EXPECT_TRUE(testing::DirectoryListing().empty());
    InputFile in(InputFile::kReadBack, out);
    EXPECT_EQ(ReadAll(in), Pattern(0, 3 * OutputFile::kStageSize));
  }
  EXPECT_TRUE(testing::DirectoryListing().empty());
  EXPECT_EQ(CodeOf([] { OutputFile out(OutputFile::Unnamed{}, "nodir"); }), kPathNotFound);
}

// The file never to overwrite, known by its identity: refused through a
// hard or a symbolic link, whatever the kind, and left as it was.
TEST(OutputFile, NeverOverwritesTheFileOfAnIdentity) {
  ScratchDir dir;
  WriteFile("input", "keep");
  std::filesystem::create_hard_link("input", "hard");
  std::filesystem::create_symlink("input", "soft");
  const std::optional<FileIdentity> input = IdentityOf(std::string("input"));
  ASSERT_TRUE(input.has_value());
  for (OutputKind kind : {OutputKind::kInPlace, OutputKind::kWhenComplete}) {
    for (const char* name : {"input", "hard", "soft"}) {
      EXPECT_EQ(CodeOf([&] { OutputFile out(name, input, kind); }), kPathFileAccessError) << name;
    }
  }
  EXPECT_EQ(ReadFile("input"), "keep");
  {
    OutputFile other("other", input, OutputKind::kWhenComplete);
    other.Write("new");
    other.Close();
  }
  EXPECT_EQ(ReadFile("other"), "new");
  EXPECT_EQ(testing::DirectoryListing(), (std::vector<std::string>{"hard", "input", "other", "soft"}));
}

TEST(OutputFile, ReservedBuffersReachTheDiskInStagesAndCloseGivesSpaceBack) {
  ScratchDir dir;
  OutputFile out("out");
  out.Write(std::string(OutputFile::kBufferSize, 'a'));
  const std::int64_t staged = SizeOnDisk("out");
  EXPECT_TRUE(staged == 0 || staged == 512);  // 512 where reserving is refused
  out.Write(std::string(OutputFile::kStageSize, 'b'));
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
void WriteItem(OutputFile& out, const std::string& item, bool in_place) {
  char* const room = in_place && item.size() < OutputFile::kBufferSize ? out.Room() : nullptr;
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
TEST(OutputFile, StagesReachTheDiskWholeAndInOrderWhateverTheItemSizes) {
  constexpr std::size_t kStage = OutputFile::kStageSize;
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
    std::size_t unit = OutputFile::kBufferSize;
    {
      OutputFile probe("probe");
      probe.Write(std::string(OutputFile::kBufferSize, 'p'));
      if (SizeOnDisk("probe") == 0) unit = kStage;
    }
    std::string expected;
    OutputFile out("out");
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
// fails, and the file keeps every byte that fitted. Mounting it needs root;
// as root the test runs (on the CI machine a refused mount fails it).
TEST(OutputFile, FullDiskShowsAtTheSameBufferWithReservation) {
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
  for (const bool in_place : {false, true}) {
  for (const Case& c : {Case{"size=4m", 4 * kMiB}, Case{"size=2560k", 2 * kMiB + kMiB / 2},
                        Case{"size=1028k", kMiB + 4096}}) {
    SCOPED_TRACE(std::string(c.size_option) + (in_place ? " in place" : ""));
    ScratchDir dir;
    std::filesystem::create_directory("small");
    REQUIRE_TOOL(::mount("tmpfs", "small", "tmpfs", 0, c.size_option) == 0,
                 std::string("a tmpfs mount for root (") + std::strerror(errno) + ")");
    int code = 0;
    std::int64_t written_before_failure = -1;
    std::string expected;
    {
      OutputFile out("small/out");
      for (std::int64_t total = 0; total < 2 * c.capacity; total += 100) {
        const std::string item = Pattern(expected.size(), 100);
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
    EXPECT_EQ(written_before_failure / 100, (c.capacity + 512 - 1) / 100);
    EXPECT_TRUE(kept == expected.substr(0, static_cast<std::size_t>(c.capacity)));
  }
  }
}

TEST(OutputFile, DestructorWritesOutTheBuffer) {
  ScratchDir dir;
  {
    OutputFile out("out");
    out.Write("0\r\nSECTION\r\n");
  }
  EXPECT_EQ(ReadFile("out"), "0\r\nSECTION\r\n");
}

// The same codes whichever way the file is made, a file replaced only once
// complete included; a link into a missing folder is a missing path too.
TEST(OutputFile, CreateFailuresRaiseTheirCodes) {
  for (const OutputKind kind :
       {OutputKind::kInPlace, OutputKind::kOwnFile, OutputKind::kWhenComplete}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ScratchDir dir;
    std::filesystem::create_directory("WEG.DXF");
    WriteFile("plain", "x");
    std::filesystem::create_symlink("nodir/WEG.DXF", "LINK.DXF");
    auto code_of = [kind](const char* name) {
      return CodeOf([&] { OutputFile out(name, nullptr, kind); });
    };
    EXPECT_EQ(code_of("WEG.DXF"), kPathFileAccessError);
    EXPECT_EQ(code_of("nodir/WEG.DXF"), kPathNotFound);
    EXPECT_EQ(code_of("plain/WEG.DXF"), kPathNotFound);
    if (kind != OutputKind::kOwnFile) {
      EXPECT_EQ(code_of("LINK.DXF"), kPathNotFound);
    }
    EXPECT_EQ(testing::DirectoryListing(),
              (std::vector<std::string>{"LINK.DXF", "WEG.DXF", "plain"}));
  }
}

// A name that resolves to the protected file, by a symbolic or a hard link,
// is refused before a byte of that file is cut; any other name is created
// empty as usual, links to other files included.
TEST(OutputFile, NeverCutsTheFileItMustNotOverwrite) {
  struct Case {
    const char* name;
    void (*make)();
    int code;
  } cases[] = {
      {"symlink", [] { std::filesystem::create_symlink("WEG.DAT", "WEG.DXF"); },
       kPathFileAccessError},
      {"hard link", [] { std::filesystem::create_hard_link("WEG.DAT", "WEG.DXF"); },
       kPathFileAccessError},
      {"symlink to a symlink",
       [] {
         std::filesystem::create_symlink("WEG.DAT", "link");
         std::filesystem::create_symlink("link", "WEG.DXF");
       },
       kPathFileAccessError},
      {"earlier file", [] { WriteFile("WEG.DXF", "earlier"); }, 0},
      {"symlink to another file",
       [] {
         WriteFile("other", "earlier");
         std::filesystem::create_symlink("other", "WEG.DXF");
       },
       0},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile("WEG.DAT", "T  N36 00.000 W115 18.000 x\r\n");
    c.make();
    EXPECT_EQ(CodeOf([] {
                OutputFile out("WEG.DXF", "WEG.DAT");
                out.Write("0\r\nEOF\r\n");
                out.Close();
              }),
              c.code)
        << c.name;
    EXPECT_EQ(ReadFile("WEG.DAT"), "T  N36 00.000 W115 18.000 x\r\n") << c.name;
    if (c.code == 0) {
      EXPECT_EQ(ReadFile("WEG.DXF"), "0\r\nEOF\r\n") << c.name;
    }
  }
  // Nothing to protect when the protected file does not exist.
  ScratchDir dir;
  EXPECT_EQ(CodeOf([] { OutputFile out("WEG.DXF", "WEG.DAT"); }), 0);
}

TEST(OutputFile, ReadOnlyFileMayNotBeCreated) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  ScratchDir dir;
  WriteFile("WEGPLOT.$$$", "x");
  ::chmod("WEGPLOT.$$$", 0444);
  EXPECT_EQ(CodeOf([] { OutputFile out("WEGPLOT.$$$"); }), kPathFileAccessError);
}

TEST(OutputFile, NoFreeDescriptorIsTooManyFiles) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks of the thrown object need a free descriptor.
  GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
  ScratchDir dir;
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  struct rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  int code = CodeOf([] { OutputFile out("out"); });
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, kTooManyFiles);
}

// A disk that takes nothing: the write that fills the 512-byte buffer fails,
// or Close when the buffer never filled; the destructor stays silent.
TEST(OutputFile, FullDiskFailsAtTheFillingWriteOrAtClose) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir;
  ASSERT_EQ(::symlink("/dev/full", "WEG.DXF"), 0);
  {
    OutputFile out("WEG.DXF");
    out.Write(std::string(OutputFile::kBufferSize - 1, 'a'));
    EXPECT_EQ(CodeOf([&] { out.Put('b'); }), kDiskFull);
    out.Write("more");
  }
  {
    OutputFile out("WEG.DXF");
    EXPECT_EQ(CodeOf([&] { out.Write(std::string(2000, 'a')); }), kDiskFull);
  }
  {
    OutputFile out("WEG.DXF");
    out.Write("0\r\nEOF\r\n");
    EXPECT_EQ(CodeOf([&] { out.Close(); }), kDiskFull);
    EXPECT_FALSE(out.IsOpen());
  }
}

// --- Files replaced only once complete ---------------------------------------

// A kWhenComplete file: until Close the earlier file stays as it was and
// no new name shows (the new file has none), and a file dropped without
// Close leaves it so for good. Close puts the new file in place: through a
// symbolic link its target is replaced and the link stays; the permission
// bits are the earlier file's; with no earlier file it is created.
// Without /proc/self/fd (a child of its own, as root) the new file has a temporary
// name beside the target while written, and that name goes either way.
TEST(OutputFile, WhenCompleteReplacesTheEarlierFileOnlyAtClose) {
  struct Case {
    const char* name;
    const char* target;  // where WEG.DXF leads; WEG.DXF itself if so
    bool earlier;
  } cases[] = {
      {"earlier file", "WEG.DXF", true},
      {"link to a file", "sub/drawing.dxf", true},
      {"dangling link", "sub/drawing.dxf", false},
      {"no earlier file", "WEG.DXF", false},
  };
  // Runs the cases; `named` when the new file is to have a temporary name.
  auto check = [&](bool named) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (named ? ", named" : ""));
      ScratchDir dir;
      std::filesystem::create_directory("sub");
      if (std::string_view(c.target) != "WEG.DXF") ::symlink(c.target, "WEG.DXF");
      if (c.earlier) {
        WriteFile(c.target, "earlier");
        ::chmod(c.target, 0640);
      }
      const std::string folder = std::filesystem::path(c.target).parent_path().string();
      auto names_beside = [&] {
        return testing::DirectoryListing(folder.empty() ? "." : folder);
      };
      const std::vector<std::string> beside = names_beside();
      {
        OutputFile dropped("WEG.DXF", nullptr, OutputKind::kWhenComplete);
        dropped.Write(std::string(5000, 'x'));
        EXPECT_EQ(names_beside().size(), beside.size() + (named ? 1 : 0));
      }
      EXPECT_EQ(names_beside(), beside);
      OutputFile out("WEG.DXF", nullptr, OutputKind::kWhenComplete);
      out.Write(std::string(5000, 'y'));
      EXPECT_EQ(ReadFile(c.target), c.earlier ? "earlier" : "");
      out.Close();
      EXPECT_EQ(ReadFile(c.target), std::string(5000, 'y'));
      EXPECT_EQ(std::filesystem::is_symlink("WEG.DXF"), std::string_view(c.target) != "WEG.DXF");
      std::vector<std::string> expected = beside;
      if (!c.earlier) {
        expected.push_back(std::filesystem::path(c.target).filename().string());
        std::sort(expected.begin(), expected.end());
      }
      EXPECT_EQ(names_beside(), expected);
      if (c.earlier) {
        struct stat info;
        ASSERT_EQ(::stat(c.target, &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
      }
    }
  };
  check(false);
  if (::geteuid() != 0) {
    REQUIRE_TOOL(false, "root, to hide /proc/self/fd");
  }
  EXPECT_EXIT(
      {
        if (!testing::HideDescriptorLinks()) ::_exit(2);
        check(true);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A folder that takes no new file (no write permission) cannot hold the
// new file beside the old: a file there that may be written is written in
// place, as it always could be. Run as an unprivileged user (a child of
// root), since root may create files anywhere.
TEST(OutputFile, WhenCompleteWritesInPlaceWhereTheFolderTakesNoNewFile) {
  if (::geteuid() != 0) {
    REQUIRE_TOOL(false, "root, to run the case as another user");
  }
  ScratchDir dir;
  constexpr uid_t kNobody = 65534;
  ::chmod(".", 0755);
  std::filesystem::create_directory("locked");
  WriteFile("locked/WEG.DXF", "earlier");
  ::chmod("locked/WEG.DXF", 0666);
  ::chmod("locked", 0555);
  EXPECT_EXIT(
      {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        OutputFile out("locked/WEG.DXF", nullptr, OutputKind::kWhenComplete);
        out.Write("new");
        out.Close();
        ::_exit(ReadFile("locked/WEG.DXF") == "new" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // With no earlier file there is nothing to write in place: 75.
  EXPECT_EXIT(
      {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const int code =
            CodeOf([] { OutputFile out("locked/NEW.DXF", nullptr, OutputKind::kWhenComplete); });
        ::_exit(code == kPathFileAccessError ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testing::DirectoryListing("locked"), std::vector<std::string>{"WEG.DXF"});
}

// The file being written stays within a file-size limit when it reserves
// space ahead, so the write that passes the limit is the one that fails,
// at the buffer that crosses it, as on a full disk.
TEST(OutputFile, AFileSizeLimitShowsAtTheBufferThatPassesIt) {
  ::signal(SIGXFSZ, SIG_IGN);
  constexpr rlim_t kLimit = 2 * 1024 * 1024 + 1000;
  for (const OutputKind kind : {OutputKind::kInPlace, OutputKind::kWhenComplete}) {
    ScratchDir dir;
    rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    tight.rlim_cur = kLimit;
    ::setrlimit(RLIMIT_FSIZE, &tight);
    int code = 0;
    std::int64_t total = 0;
    {
      OutputFile out("out", nullptr, kind);
      for (; total < 2 * static_cast<std::int64_t>(kLimit) && code == 0; total += 100) {
        code = CodeOf([&] { out.Write(std::string(100, 'z')); });
      }
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(code, kDiskFull);
    // The item that fills the buffer holding byte kLimit + 1 fails.
    const std::int64_t crossing = (kLimit / 512 + 1) * 512;
    EXPECT_EQ(total / 100, (crossing + 99) / 100);
  }
}

// A kOwnFile file read back through the file it has open: the bytes it
// wrote, whatever stands under the name by then; DeleteFile with its
// identity then leaves the other file alone, and a symbolic link of that
// name is never opened.
TEST(OutputFile, OwnFileIsReadBackThroughTheSameFile) {
  ScratchDir dir;
  OutputFile out("WEGPLOT.$$$", nullptr, OutputKind::kOwnFile);
  out.Write(std::string(3000, 'p'));
  const FileIdentity written = out.identity();
  WriteFile("other", "someone else's");
  std::filesystem::rename("other", "WEGPLOT.$$$");
  InputFile in(InputFile::kReadBack, out);
  EXPECT_FALSE(out.IsOpen());
  EXPECT_TRUE(in.identity() == written);
  EXPECT_FALSE(NameIsFile("WEGPLOT.$$$", written));
  EXPECT_EQ(ReadAll(in), std::string(3000, 'p'));
  DeleteFile("WEGPLOT.$$$", &written);
  EXPECT_EQ(ReadFile("WEGPLOT.$$$"), "someone else's");
  const FileIdentity other = [] {
    InputFile file("WEGPLOT.$$$");
    return file.identity();
  }();
  DeleteFile("WEGPLOT.$$$", &other);
  EXPECT_FALSE(std::filesystem::exists("WEGPLOT.$$$"));
  EXPECT_EQ(CodeOf([&] { DeleteFile("WEGPLOT.$$$", &other); }), kFileNotFound);

  WriteFile("victim", "v");
  ::symlink("victim", "WEGPLOT.$$$");
  EXPECT_EQ(CodeOf([] { OutputFile link("WEGPLOT.$$$", nullptr, OutputKind::kOwnFile); }),
            kPathFileAccessError);
  EXPECT_EQ(ReadFile("victim"), "v");
}

TEST(DeleteFile, RemovesTheFileOrRaises) {
  ScratchDir dir;
  WriteFile("WEGPLOT.$$$", "T,1,2\r\n");
  std::filesystem::create_directory("adir");
  DeleteFile("WEGPLOT.$$$");
  EXPECT_FALSE(std::filesystem::exists("WEGPLOT.$$$"));
  EXPECT_EQ(CodeOf([] { DeleteFile("WEGPLOT.$$$"); }), kFileNotFound);
  EXPECT_EQ(CodeOf([] { DeleteFile("adir"); }), kPathFileAccessError);
  EXPECT_TRUE(std::filesystem::exists("adir"));
}

}  // namespace
}  // namespace wegplot
