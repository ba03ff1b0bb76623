/*
 * Notes interrupt signals as a number the run can poll, and holds them off or passes them on when
 * needed. The handler stores into detail::pending_signal, which nothing here resets, so a later
 * signal overwrites an earlier one. The two guard classes save state when built and put it back
 * when destroyed, so nested guards must end in reverse order. Removing unfinished files happens in
 * ordinary code and has to come before EndBySignal, which does not return.
 */
#include "platform/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace wegplot {

namespace {

// Async-signal-safe: one store, nothing else.
extern "C" void NoteSignal(int signal_number) { detail::pending_signal = signal_number; }

}  // namespace

namespace {

// The noting handler for one signal, unless it was ignored from the start;
// `earlier`, when given, gets the disposition it replaces.
void NoteSignalFromNowOn(int signal_number, struct sigaction* earlier) {
  struct sigaction current {};
  if (::sigaction(signal_number, nullptr, &current) != 0) return;
  // Saved before the SIG_IGN check, so that ~NotingInterrupts puts an ignored signal back as
  // ignored, not as the default.
  if (earlier != nullptr) *earlier = current;
  if (current.sa_handler == SIG_IGN) return;
  struct sigaction noting {};
  noting.sa_handler = NoteSignal;
  ::sigemptyset(&noting.sa_mask);
  noting.sa_flags = 0;  // no SA_RESTART: blocked calls return EINTR
  ::sigaction(signal_number, &noting, nullptr);
}

}  // namespace

void InstallInterruptHandlers() {
  for (const int signal_number : kInterruptSignals) NoteSignalFromNowOn(signal_number, nullptr);
}

NotingInterrupts::NotingInterrupts() : earlier_{} {
  for (std::size_t i = 0; i < std::size(kInterruptSignals); ++i) {
    NoteSignalFromNowOn(kInterruptSignals[i], &earlier_[i]);
  }
}

NotingInterrupts::~NotingInterrupts() {
  for (std::size_t i = 0; i < std::size(kInterruptSignals); ++i) {
    ::sigaction(kInterruptSignals[i], &earlier_[i], nullptr);
  }
}

HeldInterrupts::HeldInterrupts() noexcept {
  sigset_t interrupts;
  ::sigemptyset(&interrupts);
  for (const int signal_number : kInterruptSignals) ::sigaddset(&interrupts, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &interrupts, &earlier_);
}

// Restores the saved mask instead of unblocking, so a signal blocked beforehand stays blocked.
HeldInterrupts::~HeldInterrupts() { ::pthread_sigmask(SIG_SETMASK, &earlier_, nullptr); }

void EndBySignal(int signal_number) {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  ::sigemptyset(&by_default.sa_mask);
  ::sigaction(signal_number, &by_default, nullptr);
  // While blocked, the raised signal would only stay pending and the process would reach _exit
  // instead.
  sigset_t just_this;
  ::sigemptyset(&just_this);
  ::sigaddset(&just_this, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
  ::_exit(kSignalStatusBase + signal_number);
}

void UnfinishedFiles::Add(const std::string& name, const FileIdentity& file) {
  // Dropping any earlier entry keeps one per name, with the newest identity.
  Finished(name);
  files_.emplace_back(name, file);
}

void UnfinishedFiles::Finished(const std::string& name) {
  std::erase_if(files_, [&](const auto& entry) { return entry.first == name; });
}

void UnfinishedFiles::RemoveAll() noexcept {
  for (const auto& [name, file] : files_) {
    if (!NameIsFile(name, file)) continue;
    // Only EINTR repeats; other errors are passed over so the remaining files get their turn.
    while (::unlink(name.c_str()) != 0 && errno == EINTR) {
    }
  }
  files_.clear();
}

std::vector<std::string> UnfinishedFiles::names() const {
  std::vector<std::string> names;
  for (const auto& entry : files_) names.push_back(entry.first);
  return names;
}

}  // namespace wegplot
