#include "platform/buffered_input.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/input_file.h"
#include "support/failure_code.h"
#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::ReadAll;
using testing::ScratchDir;
using testing::WriteFile;

std::string ReadAllInSpans(BufferedInput& in) {
  std::string bytes;
  for (std::string_view span = in.Available(); !span.empty(); span = in.Available()) {
    bytes.append(span);
    in.Consume(span.size());
  }
  return bytes;
}

// Bytes in memory read by the same rules: a Ctrl-Z ends them, and the end
// stays met.
TEST(BufferedInput, BytesFromMemory) {
  InputFile in(InputFile::FromMemory{}, std::string_view("ab\x1a" "cd", 5));
  EXPECT_EQ(ReadAll(in), "ab");
  EXPECT_EQ(in.Peek(), kEndOfData);
  InputFile empty(InputFile::FromMemory{}, "");
  EXPECT_EQ(empty.Get(), kEndOfData);
  EXPECT_TRUE(empty.Available().empty());
}

TEST(BufferedInput, DataEndsAtTheFirstCtrlZAndStaysEnded) {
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

TEST(BufferedInput, EmptyFileEndsAtOnce) {
  ScratchDir dir;
  WriteFile("a", "");
  InputFile in("a");
  EXPECT_EQ(in.Peek(), kEndOfData);
  EXPECT_TRUE(in.Available().empty());
  EXPECT_EQ(in.Get(), kEndOfData);
}

// Files of several read chunks, with a Ctrl-Z just behind a chunk boundary,
// read the same byte by byte and in spans.
TEST(BufferedInput, ReadsAcrossChunksByteWiseAndInSpans) {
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

TEST(BufferedInput, LfLineEndsFormReadsLoneLfsAsCrLfAndPassesOverAnOpeningMark) {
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
TEST(BufferedInput, LfLineEndsFormHoldsAcrossChunks) {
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
TEST(BufferedInput, ByteOrderMarkArrivingInPiecesIsPassedOver) {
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
TEST(BufferedInput, HeadFromADescriptorReadsAsTheWholeFile) {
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

TEST(BufferedInput, ClosedFileReadsAsEnded) {
  ScratchDir dir;
  WriteFile("a", "abc");
  InputFile in("a");
  EXPECT_EQ(in.Get(), 'a');
  in.Close();
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(in.Get(), kEndOfData);
  in.Close();
}

// Views that follow closely join one run, copied whole: the bytes between
// them come along, and each view stands where Join said. A view that does
// not follow (one more byte of gap than allowed, or one that starts before
// the run's end) sends the run into the text first.
TEST(BufferRun, ViewsThatFollowCloselyAreCopiedAsOneRun) {
  const std::string buffer = "T  a\r\nT  b\r\n" + std::string(BufferRun::kMaxGap + 1, '.') +
                             "T  c" + std::string(BufferRun::kMaxGap, '.') + "T  d";
  const std::string_view bytes(buffer);
  auto view_of = [&](std::string_view text) { return bytes.substr(bytes.find(text), text.size()); };
  std::string text = "X";  // what the text held before
  BufferRun run;
  EXPECT_EQ(run.Join(text, view_of("T  a")), 1u);
  EXPECT_EQ(run.Join(text, view_of("T  b")), 7u);
  EXPECT_EQ(run.size(), 10u);
  EXPECT_EQ(text, "X");  // nothing copied yet
  const std::size_t c_at = run.Join(text, view_of("T  c"));  // one byte too far
  EXPECT_EQ(text, "XT  a\r\nT  b");
  EXPECT_EQ(c_at, text.size());
  const std::size_t d_at = run.Join(text, view_of("T  d"));  // just close enough
  EXPECT_EQ(d_at, c_at + 4 + BufferRun::kMaxGap);
  const std::size_t b_again_at = run.Join(text, view_of("T  b"));  // behind the run's end
  EXPECT_EQ(b_again_at, text.size());
  run.Copy(text);
  EXPECT_EQ(text.substr(c_at, 4), "T  c");
  EXPECT_EQ(text.substr(d_at, 4), "T  d");
  EXPECT_EQ(text.substr(text.size() - 4), "T  b");
  EXPECT_EQ(run.size(), 0u);
  run.Copy(text);  // an empty run adds nothing
  EXPECT_EQ(text.substr(text.size() - 4), "T  b");
}

}  // namespace
}  // namespace wegplot
