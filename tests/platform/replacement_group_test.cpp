#include "platform/replacement_group.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/interrupts.h"
#include "support/background_run.h"
#include "support/failure_code.h"
#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::DirectoryListing;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// A drawing and its .prj, the .prj in a folder of its own so that a case
// can take that folder away between the renames.
constexpr const char* kDrawing = "t.dxf";
constexpr const char* kPrj = "sub/t.prj";

// The earlier pair stays whole, or the new pair stands: never a mix, and
// no name is left behind either way. A failure at any step before the
// renames keeps the old pair; so does a rename that fails after the first
// one, which is put back.
TEST(ReplacementGroup, PutsThePairInPlaceWholeOrNotAtAll) {
  ::signal(SIGXFSZ, SIG_IGN);
  constexpr rlim_t kLimit = 4096;
  struct Case {
    const char* name;
    std::size_t prj_size;       // past kLimit: the disk fills at the .prj
    bool interrupt_before;      // an interrupt noted before the renames
    bool folder_gone_between;   // the .prj's folder taken away between them
    bool earlier;               // an earlier pair to keep or replace
    int code;                   // 0: the new pair stands
  } cases[] = {
      {"replaced", 10, false, false, true, 0},
      {"created", 10, false, false, false, 0},
      {"disk full at the .prj", 3 * kLimit, false, false, true, kDiskFull},
      {"disk full at the .prj, no earlier pair", 3 * kLimit, false, false, false, kDiskFull},
      {"interrupt before the renames", 10, true, false, true, -1},
      {"second rename fails", 10, false, true, true, kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::filesystem::create_directory("sub");
    if (c.earlier) {
      WriteFile(kDrawing, "old drawing");
      WriteFile(kPrj, "old prj");
    }
    rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    int code = 0;
    {
      NotingInterrupts noting;
      try {
        ReplacementGroup group;
        group.Add(kDrawing, nullptr, OutputKind::kWhenComplete).Write("new drawing");
        OutputFile& prj = group.Add(kPrj, nullptr, OutputKind::kOwnReplacement);
        rlimit tight = saved;
        tight.rlim_cur = kLimit;
        ::setrlimit(RLIMIT_FSIZE, &tight);
        prj.Write(std::string(c.prj_size, 'p'));
        if (c.interrupt_before) ::kill(::getpid(), SIGINT);
        if (c.folder_gone_between) {
          group.between_renames = [](std::size_t) { std::filesystem::rename("sub", "gone"); };
        }
        group.Commit();
      } catch (const Interruption&) {
        code = -1;
      } catch (...) {
        code = CaughtFailureCode();
      }
      ::setrlimit(RLIMIT_FSIZE, &saved);
    }
    detail::pending_signal = 0;
    EXPECT_EQ(code, c.code);
    const std::string prj_now = c.folder_gone_between ? "gone/t.prj" : kPrj;
    if (c.code == 0) {
      EXPECT_EQ(ReadFile(kDrawing), "new drawing");
      EXPECT_EQ(ReadFile(prj_now), std::string(c.prj_size, 'p'));
    } else if (c.earlier) {
      EXPECT_EQ(ReadFile(kDrawing), "old drawing");
      EXPECT_EQ(ReadFile(prj_now), "old prj");
    }
    std::vector<std::string> expected;
    if (c.earlier || c.code == 0) expected = {"t.dxf"};
    expected.push_back(c.folder_gone_between ? "gone" : "sub");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryListing(), expected);
    // The .prj's new file went with its folder, under its temporary name.
    if (c.folder_gone_between) continue;
    const std::vector<std::string> beside =
        c.earlier || c.code == 0 ? std::vector<std::string>{"t.prj"} : std::vector<std::string>{};
    EXPECT_EQ(DirectoryListing("sub"), beside);
  }
}

// A signal that comes between the renames is held off until both are done:
// the new pair stands, and the signal is noted only then, for the run to
// end by it.
TEST(ReplacementGroup, AnInterruptBetweenTheRenamesActsAfterThem) {
  ScratchDir dir;
  WriteFile("t.dxf", "old drawing");
  WriteFile("t.prj", "old prj");
  int noted_between = -1;
  int noted_after = 0;
  {
    NotingInterrupts noting;
    ReplacementGroup group;
    group.Add("t.dxf", nullptr, OutputKind::kWhenComplete).Write("new drawing");
    group.Add("t.prj", nullptr, OutputKind::kOwnReplacement).Write("new prj");
    group.between_renames = [&](std::size_t renamed) {
      EXPECT_EQ(renamed, 1u);
      ::kill(::getpid(), SIGINT);
      noted_between = PendingInterrupt();
    };
    EXPECT_EQ(CodeOf([&] { group.Commit(); }), 0);
    noted_after = PendingInterrupt();
  }
  detail::pending_signal = 0;
  EXPECT_EQ(noted_between, 0);
  EXPECT_EQ(noted_after, SIGINT);
  EXPECT_EQ(ReadFile("t.dxf"), "new drawing");
  EXPECT_EQ(ReadFile("t.prj"), "new prj");
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"t.dxf", "t.prj"}));
}

}  // namespace
}  // namespace wegplot

namespace wegplot {
namespace {

// Where no file can be without a name (no /proc/self/fd to link one
// through), both files have temporary names beside their targets while
// written: a commit leaves the new pair alone, a failure the old pair.
TEST(ReplacementGroup, TemporaryNamesGoEitherWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hide /proc/self/fd";
  ScratchDir dir;
  auto check = [] {
    if (!testing::HideDescriptorLinks()) return 2;
    WriteFile("t.dxf", "old drawing");
    WriteFile("t.prj", "old prj");
    bool named = false;
    const int failed = CodeOf([&] {
      ReplacementGroup group;
      group.Add("t.dxf", nullptr, OutputKind::kWhenComplete).Write("new drawing");
      group.Add("t.prj", nullptr, OutputKind::kOwnReplacement).Write("new prj");
      named = DirectoryListing().size() == 4;
      Raise(kDiskFull);
    });
    const bool kept = ReadFile("t.dxf") == "old drawing" && ReadFile("t.prj") == "old prj" &&
                      DirectoryListing().size() == 2;
    ReplacementGroup group;
    group.Add("t.dxf", nullptr, OutputKind::kWhenComplete).Write("new drawing");
    group.Add("t.prj", nullptr, OutputKind::kOwnReplacement).Write("new prj");
    group.Commit();
    const std::vector<std::string> both = {"t.dxf", "t.prj"};
    const bool replaced = ReadFile("t.dxf") == "new drawing" && ReadFile("t.prj") == "new prj" &&
                          DirectoryListing() == both;
    return named && failed == kDiskFull && kept && replaced ? 0 : 1;
  };
  EXPECT_EXIT(::_exit(check()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace wegplot

namespace wegplot {
namespace {

// A name to go goes with the commit and only with it: a failure or an
// interrupt first keeps it; a link there goes itself, never what it leads
// to; the file never to overwrite and a folder stay whatever happens.
TEST(ReplacementGroup, ANameToGoGoesWithTheCommit) {
  struct Case {
    const char* name;
    void (*plant)();
    bool commit;
    bool gone;  // t.prj gone afterwards
  } cases[] = {
      {"earlier file, committed", [] { WriteFile("t.prj", "old prj"); }, true, true},
      {"earlier file, failed", [] { WriteFile("t.prj", "old prj"); }, false, false},
      {"link, committed", [] { std::filesystem::create_symlink("victim", "t.prj"); }, true, true},
      {"the input by a hard link",
       [] { std::filesystem::create_hard_link("input", "t.prj"); }, true, false},
      {"a folder", [] { std::filesystem::create_directory("t.prj"); }, true, false},
      {"nothing there", [] {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile("victim", "the victim's own bytes");
    WriteFile("input", "input");
    WriteFile("t.dxf", "old drawing");
    c.plant();
    const std::optional<FileIdentity> input = IdentityOf(std::string("input"));
    const int code = CodeOf([&] {
      ReplacementGroup group;
      group.Add("t.dxf", input, OutputKind::kWhenComplete).Write("new drawing");
      group.Remove("t.prj", input);
      if (!c.commit) Raise(kDiskFull);
      group.Commit();
    });
    EXPECT_EQ(code, c.commit ? 0 : kDiskFull);
    EXPECT_EQ(ReadFile("t.dxf"), c.commit ? "new drawing" : "old drawing");
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status("t.prj")), !c.gone);
    EXPECT_EQ(ReadFile("victim"), "the victim's own bytes");
    EXPECT_EQ(ReadFile("input"), "input");
    std::vector<std::string> left = {"input", "t.dxf", "victim"};
    if (!c.gone) left.push_back("t.prj");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(DirectoryListing(), left);
  }
}

}  // namespace
}  // namespace wegplot
