#include "platform/workers.h"

#include <pthread.h>
#include <sched.h>

#include <charconv>
#include <csignal>
#include <cstdlib>

#include "platform/interrupt_poll.h"

namespace wegplot {

int ThreadCount(std::string_view wanted, int processors) {
  int count = 0;
  const char* const end = wanted.data() + wanted.size();
  const auto [stop, error] = std::from_chars(wanted.data(), end, count);
  if (error == std::errc{} && stop == end && count >= 1 && count <= kMaxThreads) return count;
  if (processors < 1) return 1;
  return processors < kMaxThreads ? processors : kMaxThreads;
}

namespace {

// The processors this process may run on.
int Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Looks at an atomic flag this many times before sleeping on it: about as
// long as a job of a pass takes, so that a thread that finds nothing to do
// is still awake when the next one comes, and nobody pays for a wake-up.
constexpr int kLooksBeforeSleep = 20000;

}  // namespace

int ThreadsForRun() {
  const char* const wanted = std::getenv("WEGPLOT_THREADS");
  return ThreadCount(wanted != nullptr ? wanted : "", Processors());
}

OrderedWorkers::OrderedWorkers(int workers, std::function<void(std::size_t)> work)
    : work_(std::move(work)) {
  if (workers <= 0) return;
  look_before_sleep_ = workers < Processors();
  // The threads start with the interrupt signals blocked and keep them so.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (const int signal_number : kInterruptSignals) sigaddset(&blocked, signal_number);
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  try {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Serve(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    Stop();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

OrderedWorkers::~OrderedWorkers() { Stop(); }

void OrderedWorkers::Stop() noexcept {
  stopping_.store(true);
  {
    // Taken once, so that no worker is between its test and its sleep.
    const std::lock_guard<std::mutex> hold(lock_);
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void OrderedWorkers::Work(std::size_t slot) {
  try {
    work_(slot);
  } catch (...) {
    thrown_[slot] = std::current_exception();
  }
  done_[slot].store(true, std::memory_order_seq_cst);
  // The caller sets its flag before it looks at done_ a last time, and this
  // looks at the flag after setting done_: one of the two sees the other.
  if (caller_waits_.load(std::memory_order_seq_cst)) {
    { const std::lock_guard<std::mutex> hold(lock_); }
    work_done_.notify_one();
  }
}

bool OrderedWorkers::TryClaim(std::size_t& slot) {
  std::size_t claimed = claimed_.load(std::memory_order_relaxed);
  // Acquiring the count of jobs handed on makes the caller's filling of
  // their slots visible.
  while (claimed < handed_.load(std::memory_order_acquire)) {
    if (claimed_.compare_exchange_weak(claimed, claimed + 1, std::memory_order_acq_rel,
                                       std::memory_order_relaxed)) {
      slot = claimed % kSlots;
      return true;
    }
  }
  return false;
}

void OrderedWorkers::WakeWorker() {
  { const std::lock_guard<std::mutex> hold(lock_); }
  work_ready_.notify_one();
}

void OrderedWorkers::Submit() {
  assert(!Full());
  const std::size_t slot = FillSlot();
  ++submitted_;
  done_[slot].store(false, std::memory_order_relaxed);
  thrown_[slot] = nullptr;
  if (threads_.empty()) {
    Work(slot);
    return;
  }
  const std::size_t handed = handed_.load(std::memory_order_relaxed) + 1;
  handed_.store(handed, std::memory_order_seq_cst);
  // Another worker is woken only when none is awake or jobs pile up: an
  // awake worker takes the next job without sleeping, and every wake-up
  // costs the caller a system call.
  const int sleeping = sleeping_.load(std::memory_order_seq_cst);
  if (sleeping > 0 && (sleeping == static_cast<int>(threads_.size()) ||
                       handed - claimed_.load(std::memory_order_relaxed) >= kBacklogToWake)) {
    WakeWorker();
  }
}

std::size_t OrderedWorkers::WaitOldest() {
  assert(!Empty());
  const std::size_t slot = taken_ % kSlots;
  if (!threads_.empty()) {
    // While the oldest job is not done and no worker sleeps, the caller
    // works the jobs no worker has claimed, the oldest of them first: with
    // few processors its share of the work is then never idle time. With a
    // worker asleep, that worker is woken for them instead, and the caller
    // stays free for its files.
    std::size_t next;
    while (!done_[slot].load(std::memory_order_acquire) && Unclaimed()) {
      if (sleeping_.load(std::memory_order_seq_cst) > 0) {
        WakeWorker();
        break;
      }
      if (TryClaim(next)) Work(next);
    }
    // A job being worked is mostly done soon: a short look before sleeping.
    for (int look = 0; look < kLooksBeforeSleep; ++look) {
      if (done_[slot].load(std::memory_order_acquire)) break;
    }
    if (!done_[slot].load(std::memory_order_acquire)) {
      std::unique_lock<std::mutex> hold(lock_);
      caller_waits_.store(true, std::memory_order_seq_cst);
      work_done_.wait(hold, [&] { return done_[slot].load(std::memory_order_seq_cst); });
      caller_waits_.store(false, std::memory_order_relaxed);
    }
  }
  // The worker's writes to the slot are the caller's from here on.
  assert(done_[slot].load(std::memory_order_acquire));
  if (thrown_[slot]) {
    const std::exception_ptr thrown = thrown_[slot];
    thrown_[slot] = nullptr;
    std::rethrow_exception(thrown);
  }
  return slot;
}

void OrderedWorkers::Serve() {
  // Jobs not yet claimed when the caller stops are never taken.
  while (!stopping_.load(std::memory_order_acquire)) {
    std::size_t slot;
    if (TryClaim(slot)) {
      Work(slot);
      continue;
    }
    if (look_before_sleep_) {
      int look = 0;
      while (look < kLooksBeforeSleep && !Unclaimed() && !stopping_.load(std::memory_order_relaxed)) {
        ++look;
      }
      if (look < kLooksBeforeSleep) continue;
    }
    std::unique_lock<std::mutex> hold(lock_);
    // Counted before the last look, which the caller's Submit then either
    // precedes (the look sees the job) or follows (it sees this sleeper).
    sleeping_.fetch_add(1, std::memory_order_seq_cst);
    work_ready_.wait(hold, [&] { return stopping_.load() || Unclaimed(); });
    sleeping_.fetch_sub(1, std::memory_order_seq_cst);
  }
}

}  // namespace wegplot
