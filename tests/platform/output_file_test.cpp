#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/input_file.h"
#include "support/background_run.h"
#include "support/failure_code.h"
#include "support/file_bytes.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::Pattern;
using testing::ReadAll;
using testing::ReadFile;
using testing::ScratchDir;
using testing::SizeOnDisk;
using testing::WriteFile;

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
    InputFile in(InputFile::kReadBack, out.Release());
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
// new file beside the old: the open fails with 75, and a file there that
// could be written stays as it was, never cut in place, with or without an
// earlier file. Run as an unprivileged user (a child of root), since root
// may create files anywhere.
TEST(OutputFile, WhenCompleteNeverWritesInPlaceWhereTheFolderTakesNoNewFile) {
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
  for (const OutputKind kind : {OutputKind::kWhenComplete, OutputKind::kOwnReplacement}) {
    EXPECT_EXIT(
        {
          if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
          for (const char* name : {"locked/WEG.DXF", "locked/NEW.DXF"}) {
            if (CodeOf([&] { OutputFile out(name, nullptr, kind); }) != kPathFileAccessError) {
              ::_exit(1);
            }
          }
          ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
  EXPECT_EQ(ReadFile("locked/WEG.DXF"), "earlier");
  EXPECT_EQ(testing::DirectoryListing("locked"), std::vector<std::string>{"WEG.DXF"});
}

// A file of the run's own (the report, the .prj) replaces whatever stands
// at its name and never writes through it: a symbolic link goes and its
// target, even a missing one, stays as it was; a hard link goes and the
// other name keeps the old bytes. Only a complete file takes the name, and
// the input is refused by any of its names.
TEST(OutputFile, OwnReplacementReplacesTheNameItselfOnlyOnceComplete) {
  struct Case {
    const char* name;
    void (*plant)();  // what stands at "t.prj" before
    const char* victim;
    const char* victim_bytes;  // nullptr: the victim must not exist
  } cases[] = {
      {"symbolic link", [] {
         WriteFile("victim", "keep");
         std::filesystem::create_symlink("victim", "t.prj");
       }, "victim", "keep"},
      {"hard link", [] {
         WriteFile("victim", "keep");
         std::filesystem::create_hard_link("victim", "t.prj");
       }, "victim", "keep"},
      {"dangling link", [] { std::filesystem::create_symlink("sub/victim", "t.prj"); },
       "sub/victim", nullptr},
      {"link to a device", [] { std::filesystem::create_symlink("/dev/null", "t.prj"); },
       "/dev/null", ""},
      {"earlier file", [] { WriteFile("t.prj", "old"); }, "t.prj", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::filesystem::create_directory("sub");
    c.plant();
    {
      OutputFile dropped("t.prj", nullptr, OutputKind::kOwnReplacement);
      dropped.Write("never");
    }
    OutputFile out("t.prj", nullptr, OutputKind::kOwnReplacement);
    out.Write("new");
    EXPECT_NE(ReadFile(std::filesystem::is_regular_file("t.prj") ? "t.prj" : c.victim), "new");
    out.Close();
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("t.prj")));
    EXPECT_EQ(ReadFile("t.prj"), "new");
    if (std::string_view(c.victim) == "t.prj") continue;
    if (c.victim_bytes == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(c.victim)));
    } else {
      EXPECT_EQ(ReadFile(c.victim), c.victim_bytes);
    }
  }
  ScratchDir dir;
  WriteFile("trip.dat", "input");
  std::filesystem::create_symlink("trip.dat", "t.err");
  std::filesystem::create_hard_link("trip.dat", "h.err");
  for (const char* name : {"trip.dat", "t.err", "h.err"}) {
    EXPECT_EQ(CodeOf([&] { OutputFile out(name, "trip.dat", OutputKind::kOwnReplacement); }),
              kPathFileAccessError)
        << name;
  }
  std::filesystem::create_directory("d.err");
  EXPECT_EQ(CodeOf([] { OutputFile out("d.err", nullptr, OutputKind::kOwnReplacement); }),
            kPathFileAccessError);
  EXPECT_EQ(ReadFile("trip.dat"), "input");
  EXPECT_TRUE(std::filesystem::is_symlink("t.err"));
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
  InputFile in(InputFile::kReadBack, out.Release());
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

}  // namespace
}  // namespace wegplot
