// Interrupts: SIGINT, SIGTERM and SIGHUP end a run early but cleanly. The
// handler only notes the signal; the run polls the note at record boundaries
// and when a blocked read or write returns early, unwinds with Interruption,
// removes the files it has not finished and ends as the signal would.
//
//   InstallInterruptHandlers();   // at the start of a conversion
//   ... Ctrl-C during pass 1 ...  // PendingInterrupt() -> SIGINT
//   PollInterrupt();              // throws Interruption{SIGINT}
//   EndBySignal(SIGINT);          // the shell reports status 130
#pragma once

#include <signal.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_names.h"
#include "platform/interrupt_poll.h"

namespace wegplot {

// A shell reports a process ended by signal n with status 128 + n.
inline constexpr int kSignalStatusBase = 128;

// Handlers for kInterruptSignals that note the signal, installed without
// SA_RESTART so that a read or write blocked on a pipe or terminal returns
// at once. A signal that was ignored when the program started (nohup,
// background jobs of a script) stays ignored.
void InstallInterruptHandlers();

// The same handlers for as long as the object lives, the dispositions from
// before back at its end: for a program that lets a signal end it at once
// except while it has a file to remove first. A signal noted meanwhile
// stays pending.
//   { NotingInterrupts noting; ... PollInterrupt(); ... }  // SIGINT -> Interruption
class NotingInterrupts {
 public:
  NotingInterrupts();
  ~NotingInterrupts();
  NotingInterrupts(const NotingInterrupts&) = delete;
  NotingInterrupts& operator=(const NotingInterrupts&) = delete;

 private:
  struct sigaction earlier_[std::size(kInterruptSignals)];
};

// The interrupt signals held off on this thread while the object lives,
// for steps that must not be parted (the renames of files replaced
// together). The program's other threads hold them off for good
// (platform/workers), so one that comes meanwhile is noted only once the
// object is gone, and acts from there.
//   { HeldInterrupts held; rename(a); rename(b); }  // a Ctrl-C between: both
class HeldInterrupts {
 public:
  HeldInterrupts() noexcept;
  ~HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;

 private:
  sigset_t earlier_;
};

// Ends the process as signal_number does by default (so a calling shell sees
// the signal and stops its script), or with 128 + signal_number should it
// survive that.
[[noreturn]] void EndBySignal(int signal_number);

// The files a run has created and not yet finished; after an interrupt the
// run removes them, each only while its name still leads to the file the
// run created. Removing is quiet: a file already gone is no failure.
//   files.Add("WEGPLOT.$$$", out.identity()); files.RemoveAll() -> removed
//   ... another file put in its place meanwhile          -> that file stays
class UnfinishedFiles {
 public:
  void Add(const std::string& name, const FileIdentity& file);
  // The file is complete, or the run deleted it itself.
  void Finished(const std::string& name);
  void RemoveAll() noexcept;
  std::vector<std::string> names() const;

 private:
  std::vector<std::pair<std::string, FileIdentity>> files_;
};

}  // namespace wegplot
