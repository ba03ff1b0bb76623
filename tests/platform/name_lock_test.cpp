#include "platform/name_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/folder_lock.h"
#include "platform/interrupts.h"
#include "support/failure_code.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::DirectoryListing;
using testing::ScratchDir;

constexpr const char* kLock = "./.out.dxf.wegplot-lock";
constexpr uid_t kNobody = 65534;

// A child that takes the lock, says so on `ready`, then lets go when it
// reads a byte from `release` (or is killed, with `die`).
pid_t HoldInChild(int ready, int release, bool die) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  {
    NameLock lock(kLock, NameLock::Wait::kNo);
    if (::write(ready, "h", 1) != 1) ::_exit(2);
    if (die) ::raise(SIGKILL);
    char byte;
    if (::read(release, &byte, 1) != 1) ::_exit(3);
  }
  ::_exit(0);
}

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void Await() const {
    char byte;
    ASSERT_EQ(::read(fds[0], &byte, 1), 1);
  }
};

// One holder at a time, across processes: a second one is refused at once
// (kNo) or waits and is told once (kYes), and gets the lock when the first
// lets go; the file stands only while the lock is held.
TEST(NameLock, OneHolderAtATimeAndNothingLeftAfter) {
  ScratchDir dir;
  Pipe ready, release;
  const pid_t child = HoldInChild(ready.fds[1], release.fds[0], false);
  ready.Await();
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{".out.dxf.wegplot-lock"});
  EXPECT_EQ(CodeOf([] { NameLock now(kLock, NameLock::Wait::kNo); }), kPermissionDenied);
  int told = 0;
  {
    // The holder is let go only once this run says it waits.
    NameLock waited(kLock, NameLock::Wait::kYes, [&] {
      ++told;
      ASSERT_EQ(::write(release.fds[1], "r", 1), 1);
    });
    EXPECT_TRUE(waited.held());
    EXPECT_EQ(told, 1);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(CodeOf([] { NameLock again(kLock, NameLock::Wait::kNo); }), kPermissionDenied);
  }
  EXPECT_TRUE(DirectoryListing().empty());
  EXPECT_EQ(CodeOf([] { NameLock missing("nodir/.x.wegplot-lock", NameLock::Wait::kNo); }),
            kFileNotFound);
}

// A holder killed outright leaves its file, which blocks nobody: the next
// run takes it over at once and removes it when done.
TEST(NameLock, AKilledHoldersLockBlocksNobody) {
  ScratchDir dir;
  Pipe ready, release;
  const pid_t child = HoldInChild(ready.fds[1], release.fds[0], true);
  ready.Await();
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{".out.dxf.wegplot-lock"});
  {
    NameLock next(kLock, NameLock::Wait::kNo);
    EXPECT_TRUE(next.held());
  }
  EXPECT_TRUE(DirectoryListing().empty());
}

// An interrupt ends the wait for another holder: Interruption, and the
// holder's lock is left alone.
TEST(NameLock, AnInterruptEndsTheWait) {
  ScratchDir dir;
  Pipe ready, release;
  const pid_t child = HoldInChild(ready.fds[1], release.fds[0], false);
  ready.Await();
  int signal_number = 0;
  {
    NotingInterrupts noting;
    try {
      NameLock waited(kLock, NameLock::Wait::kYes, [] { ::kill(::getpid(), SIGINT); });
    } catch (const Interruption& interruption) {
      signal_number = interruption.signal_number();
    }
  }
  detail::pending_signal = 0;
  EXPECT_EQ(signal_number, SIGINT);
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{".out.dxf.wegplot-lock"});
  ASSERT_EQ(::write(release.fds[1], "r", 1), 1);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(DirectoryListing().empty());
}

// Only a user who may write the folder can hold its lock: a reader of the
// folder holding a lock on the folder itself (flock -n . sleep) blocks
// nobody, and one who may not write it makes no lock and holds none.
TEST(NameLock, AUserWhoMayNotWriteTheFolderHoldsNothing) {
  if (::geteuid() != 0) {
    REQUIRE_TOOL(false, "root, to run the case as another user");
  }
  ScratchDir dir;
  ::chmod(".", 0755);
  Pipe ready, release;
  const pid_t reader = ::fork();
  if (reader == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
    if (folder < 0 || ::flock(folder, LOCK_EX | LOCK_NB) != 0) ::_exit(3);
    bool held = true;
    {
      NameLock lock(kLock, NameLock::Wait::kNo);
      held = lock.held();
    }
    if (::write(ready.fds[1], held ? "H" : "n", 1) != 1) ::_exit(4);
    char byte;
    ::read(release.fds[0], &byte, 1);
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready.fds[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'n');
  {
    NameLock owner(kLock, NameLock::Wait::kNo);
    EXPECT_TRUE(owner.held());
    FolderLock folder(".");
    EXPECT_TRUE(folder.held());
  }
  ASSERT_EQ(::write(release.fds[1], "r", 1), 1);
  int status = -1;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(DirectoryListing().empty());
}

}  // namespace
}  // namespace wegplot
