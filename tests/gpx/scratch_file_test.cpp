/*
 * Checks that output is written out of sight and gets its name only on commit, and that failures
 * carry a code and a readable text. Each test works in a scratch directory, writes through a
 * ScratchFile or a FileWriter, and then looks at the folder and the file content. CodeOf turns a
 * failure into its number, with 0 for none, while the text is left in the Diagnostics object that
 * the writer was given.
 */
#include "gpx/scratch_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot::gpx {
namespace {

namespace fs = std::filesystem;
using testing::CodeOf;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// A set makes the comparison independent of the order in which the directory is read. Folders are
// listed as well as files.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

constexpr ScratchFile::Kind kKinds[] = {ScratchFile::Kind::kUnnamed,
                                        ScratchFile::Kind::kNameRemoved};

TEST(ScratchFile, IsInvisibleUntilCommittedThenHasTheWholeContent) {
  for (ScratchFile::Kind kind : kKinds) {
    ScratchDir dir;
    // The umask belongs to the whole process, so the old one is kept and put back after the block.
    // 0666 without the bits of 027 leaves 0640.
    const mode_t old_mask = ::umask(027);
    Diagnostics diag;
    {
      ScratchFile file(".", "WEG.DAT", diag, kind);
      // More than one buffer, so some of it is on disk before the commit.
      const std::string line(1000, 'x');
      for (int i = 0; i < 100; ++i) file.WriteLine(line);
      // Each line is 1000 characters plus CR LF, so 100 lines make 100200 bytes. The size counts
      // everything written, whether or not it has reached the disk.
      EXPECT_EQ(file.size(), 100 * 1002u);
      EXPECT_TRUE(Names(".").empty());
      file.CommitAs("WEG.DAT", false);
      EXPECT_EQ(Names("."), std::set<std::string>{"WEG.DAT"});
    }
    ::umask(old_mask);
    const std::string content = ReadFile("WEG.DAT");
    EXPECT_EQ(content.size(), 100 * 1002u);
    // Bytes 998 and 999 end the first line, 1000 and 1001 are its CR LF, and 1002 starts the
    // second.
    EXPECT_EQ(content.substr(998, 6), "xx\r\nxx");
    struct stat info;
    ASSERT_EQ(::stat("WEG.DAT", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "0666 less the umask";
  }
}

TEST(ScratchFile, ReplacesAnExistingFileOnlyWhenAsked) {
  for (ScratchFile::Kind kind : kKinds) {
    for (bool replace : {false, true}) {
      ScratchDir dir;
      WriteFile("WEG.DAT", "receiver dump\r\n");
      Diagnostics diag;
      ScratchFile file(".", "WEG.DAT", diag, kind);
      file.WriteLine("new");
      const int code = CodeOf([&] { file.CommitAs("WEG.DAT", replace); });
      EXPECT_EQ(code, replace ? 0 : kGpxOutputExists);
      // A refused commit must leave the old content untouched.
      EXPECT_EQ(ReadFile("WEG.DAT"), replace ? "new\r\n" : "receiver dump\r\n");
      EXPECT_EQ(Names("."), std::set<std::string>{"WEG.DAT"}) << "no temporary name left";
      if (!replace) {
        EXPECT_EQ(diag.failure_text, "WEG.DAT: file exists; use --force to replace it");
      }
    }
  }
}

// Lines whose end, or only whose CR LF, meets the end of the buffer.
TEST(ScratchFile, LinesAtTheEndOfTheBufferComeOutWhole) {
  ScratchDir dir;
  Diagnostics diag;
  // The first line with its CR LF is kWriteChunk - 1 bytes, so "b" is the last byte of the first
  // chunk and its CR LF falls beyond it. The line of d's is exactly kWriteChunk bytes with its CR
  // LF, and the empty line adds a CR LF alone.
  const std::string lines[] = {std::string(kWriteChunk - 3, 'a'), "b", "c",
                               std::string(kWriteChunk - 2, 'd'), "", "e"};
  std::string expected;
  {
    ScratchFile file(".", "OUT", diag);
    for (const std::string& line : lines) {
      file.WriteLine(line);
      expected += line + "\r\n";
    }
    file.CommitAs("OUT", false);
  }
  EXPECT_EQ(ReadFile("OUT"), expected);
}

TEST(ScratchFile, CopiesRangesIntoAnotherFile) {
  ScratchDir dir;
  Diagnostics diag;
  ScratchFile from(".", "A", diag);
  ScratchFile to(".", "B", diag);
  from.Write("0123456789");
  // The end of a range is exclusive: 7 to 10 gives "789" and 0 to 3 gives "012". The source is
  // read without ever being committed.
  from.CopyRange(7, 10, to.writer());
  from.CopyRange(0, 3, to.writer());
  to.CommitAs("B", false);
  EXPECT_EQ(ReadFile("B"), "789012");
}

TEST(ScratchFile, FailuresNameTheOutputAndTheSystemsReason) {
  ScratchDir dir;
  Diagnostics diag;
  // The folder does not exist, so the constructor itself fails. The text shows the second
  // argument, the output's name, not the folder.
  EXPECT_EQ(CodeOf([&] { ScratchFile file("missing", "missing/WEG.DAT", diag); }),
            kGpxOutputFailure);
  EXPECT_EQ(diag.failure_text, "missing/WEG.DAT: No such file or directory");

  // This device opens normally but refuses every write for lack of space. The short text stays in
  // the buffer, so the failure shows only at Flush.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  FileWriter writer(full, "standard output", diag);
  writer.Write("text");
  EXPECT_EQ(CodeOf([&] { writer.Flush(); }), kGpxOutputFailure);
  EXPECT_EQ(diag.failure_text, "standard output: No space left on device");
  ::close(full);

  // A folder already has the output's name; even with replacing allowed the commit must fail, keep
  // the folder and leave no temporary name behind.
  fs::create_directory("WEG.DAT");
  ScratchFile file(".", "WEG.DAT", diag);
  EXPECT_EQ(CodeOf([&] { file.CommitAs("WEG.DAT", true); }), kGpxOutputFailure);
  EXPECT_EQ(diag.failure_text, "WEG.DAT: Is a directory");
  EXPECT_EQ(Names("."), std::set<std::string>{"WEG.DAT"});
}

TEST(ScratchFile, FolderOfAPath) {
  // A bare name lies in the current folder, and the root keeps its slash, so the result is never
  // empty here.
  EXPECT_EQ(FolderOf("WEG.DAT"), ".");
  EXPECT_EQ(FolderOf("out/WEG.DAT"), "out");
  EXPECT_EQ(FolderOf("/WEG.DAT"), "/");
  EXPECT_EQ(FolderOf("/a/b/WEG.DAT"), "/a/b");
}

}  // namespace
}  // namespace wegplot::gpx
