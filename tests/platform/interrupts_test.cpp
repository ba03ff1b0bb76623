#include "platform/interrupts.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/input_file.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// Each case runs in a child process of its own, as the noted signal stays
// for the life of the process.

// A read blocked on a pipe returns EINTR when the signal comes (no
// SA_RESTART), the signal is noted, and the poll turns it into Interruption.
TEST(Interrupts, ABlockedReadReturnsAndThePollThrows) {
  for (const int signal_number : kInterruptSignals) {
    EXPECT_EXIT(
        {
          // A read that never returns ends the child by SIGALRM instead.
          ::alarm(10);
          InstallInterruptHandlers();
          int pipe_ends[2];
          if (::pipe(pipe_ends) != 0) ::_exit(10);
          PollInterrupt();  // nothing noted yet: no throw
          const pthread_t reader = ::pthread_self();
          // Sent until the read returns, so it cannot come too early.
          std::thread sender([reader, signal_number] {
            for (;;) {
              ::usleep(10000);
              ::pthread_kill(reader, signal_number);
            }
          });
          sender.detach();
          char byte;
          const ssize_t got = ::read(pipe_ends[0], &byte, 1);
          if (got != -1 || errno != EINTR) ::_exit(11);
          if (PendingInterrupt() != signal_number) ::_exit(12);
          try {
            PollInterrupt();
          } catch (const Interruption& interruption) {
            ::_exit(interruption.signal_number() == signal_number ? 0 : 13);
          }
          ::_exit(14);
        },
        ::testing::ExitedWithCode(0), "")
        << signal_number;
  }
}

TEST(Interrupts, ASignalIgnoredAtStartStaysIgnored) {
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        InstallInterruptHandlers();
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        ::_exit(PendingInterrupt() == SIGTERM ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Interrupts, EndBySignalEndsAsTheSignalWould) {
  for (const int signal_number : kInterruptSignals) {
    EXPECT_EXIT(
        {
          InstallInterruptHandlers();
          EndBySignal(signal_number);
        },
        ::testing::KilledBySignal(signal_number), "")
        << signal_number;
  }
}

// While NotingInterrupts lives a signal is noted and the process goes on;
// after it the earlier disposition is back (here the default: the signal
// ends the process), and one that was ignored stays ignored throughout.
TEST(Interrupts, NotingInterruptsNotesOnlyWhileItLives) {
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        {
          NotingInterrupts noting;
          ::raise(SIGHUP);
          if (PendingInterrupt() != 0) ::_exit(1);
          ::raise(SIGTERM);
          if (PendingInterrupt() != SIGTERM) ::_exit(2);
        }
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        ::_exit(3);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// A name is removed only while it leads to the file that was added: one
// put in its place meanwhile stays, and so does a finished one.
TEST(UnfinishedFiles, RemovesOnlyTheUnfinishedFilesItWasGiven) {
  ScratchDir dir;
  auto identity_of = [](const char* name) {
    InputFile file(name);
    return file.identity();
  };
  WriteFile("WEGPLOT.$$$", "T, 1 , 2 \r\n");
  WriteFile("WEG.DXF", "0\r\nSECTION\r\n");
  WriteFile("SWAPPED", "ours");
  UnfinishedFiles files;
  files.Add("WEGPLOT.$$$", identity_of("WEGPLOT.$$$"));
  files.Add("WEG.DXF", identity_of("WEG.DXF"));
  files.Add("SWAPPED", identity_of("SWAPPED"));
  files.Add("GONE", {});
  files.Finished("WEGPLOT.$$$");
  // Renamed over it, so that the two are never one inode reused.
  WriteFile("OTHER", "someone else's");
  std::filesystem::rename("OTHER", "SWAPPED");
  EXPECT_EQ(files.names(), (std::vector<std::string>{"WEG.DXF", "SWAPPED", "GONE"}));
  files.RemoveAll();
  EXPECT_TRUE(files.names().empty());
  EXPECT_EQ(testing::DirectoryListing(), (std::vector<std::string>{"SWAPPED", "WEGPLOT.$$$"}));
  EXPECT_EQ(testing::ReadFile("SWAPPED"), "someone else's");
}

}  // namespace
}  // namespace wegplot
