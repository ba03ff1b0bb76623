#include "platform/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace wegplot {

namespace detail {
volatile std::sig_atomic_t pending_signal = 0;
}  // namespace detail

namespace {

// Async-signal-safe: one store, nothing else.
extern "C" void NoteSignal(int signal_number) { detail::pending_signal = signal_number; }

}  // namespace

void InstallInterruptHandlers() {
  for (const int signal_number : kInterruptSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction noting {};
    noting.sa_handler = NoteSignal;
    ::sigemptyset(&noting.sa_mask);
    noting.sa_flags = 0;  // no SA_RESTART: blocked calls return EINTR
    ::sigaction(signal_number, &noting, nullptr);
  }
}

void RaiseInterruption() { throw Interruption(PendingInterrupt()); }

void EndBySignal(int signal_number) {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  ::sigemptyset(&by_default.sa_mask);
  ::sigaction(signal_number, &by_default, nullptr);
  sigset_t just_this;
  ::sigemptyset(&just_this);
  ::sigaddset(&just_this, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
  ::_exit(kSignalStatusBase + signal_number);
}

void UnfinishedFiles::Add(const std::string& name) {
  if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
}

void UnfinishedFiles::Finished(const std::string& name) {
  names_.erase(std::remove(names_.begin(), names_.end(), name), names_.end());
}

void UnfinishedFiles::RemoveAll() noexcept {
  for (const std::string& name : names_) {
    while (::unlink(name.c_str()) != 0 && errno == EINTR) {
    }
  }
  names_.clear();
}

}  // namespace wegplot
