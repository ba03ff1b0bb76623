// The polling side of interrupts: what code that reads, writes or loops
// over records needs to notice a noted signal and unwind with Interruption.
// Noting the signals is the handlers' job (platform/interrupts.h).
//
//   PendingInterrupt()  -> 0 while nothing is noted, SIGINT after a Ctrl-C
//   PollInterrupt();    // nothing noted: returns; SIGINT noted: throws
//                       // Interruption{SIGINT}
#pragma once

#include <signal.h>

#include <csignal>

namespace wegplot {

namespace detail {
// The one piece of state a signal handler can reach is a global of type
// volatile sig_atomic_t; everything else about an interrupt lives in the run
// (UnfinishedFiles) and is handled outside the handler.
extern volatile std::sig_atomic_t pending_signal;
}  // namespace detail

// The signals that interrupt a run.
inline constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Thrown by PollInterrupt; caught only by the run sequence. It is no
// Failure: no error trap handles it and no report is written.
class Interruption {
 public:
  explicit Interruption(int signal_number) noexcept : signal_number_(signal_number) {}
  int signal_number() const noexcept { return signal_number_; }

 private:
  int signal_number_;
};

// The signal noted since start-up, or 0. One load: cheap enough for every
// record.
inline int PendingInterrupt() noexcept { return detail::pending_signal; }

// Throws Interruption for the signal noted.
[[noreturn]] void RaiseInterruption();

// Throws Interruption when a signal has been noted.
inline void PollInterrupt() {
  if (PendingInterrupt() != 0) [[unlikely]] RaiseInterruption();
}

}  // namespace wegplot
