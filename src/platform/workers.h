// Worker threads for the arithmetic of a pass: the caller fills jobs in a
// fixed ring of slots, workers work them in any order, and the caller takes
// them back strictly in the order it filled them. Only the caller touches
// files, the screen and the traps; a job's work touches its own slot only.
//
//   OrderedWorkers workers(3, [&](std::size_t slot) { Work(jobs[slot]); });
//   Fill(jobs[workers.FillSlot()]); workers.Submit();   // slot 0 to a worker
//   Take(jobs[workers.WaitOldest()]); workers.Release(); // slot 0, worked
//
// With no workers, Submit works the job on the calling thread: one thread,
// the same results. A caller waiting for the oldest job while every worker
// is busy works the jobs no worker has claimed yet, the oldest first,
// rather than sit idle; with a worker asleep it wakes that one instead.
#pragma once

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/failure.h"

namespace wegplot {

// Threads a run may use at most, the caller's own among them.
inline constexpr int kMaxThreads = 256;

// Starts one more thread running `body`, appended to `threads`. False when
// the system has no thread to give (EAGAIN: a process or memory limit,
// ulimit -u or -v): the caller goes on with the threads it has. Any other
// refusal fails the run with 14, as memory running out does.
//   std::vector<std::thread> t;  TryStartThread(t, [] {}) -> true, t.size() 1
template <typename Thread, typename Body>
bool TryStartThread(std::vector<Thread>& threads, Body&& body) {
  try {
    threads.emplace_back(std::forward<Body>(body));
    return true;
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::resource_unavailable_try_again) return false;
    Raise(kOutOfStringSpace);
  }
}

class OrderedWorkers {
 public:
  // Jobs in flight at most: the memory of a pass is this many jobs.
  static constexpr std::size_t kSlots = 24;
  // Jobs waiting unclaimed before one more worker is woken.
  static constexpr std::size_t kBacklogToWake = 4;

  // Up to `workers` threads (0 to kMaxThreads - 1) that call work(slot) for
  // each submitted slot: as many as the system gives, none at worst, which
  // changes nothing but the time. They never take an interrupt signal, so
  // one always reaches the caller's blocked read or write.
  OrderedWorkers(int workers, std::function<void(std::size_t)> work);
  // Waits for the jobs being worked, then ends the threads.
  ~OrderedWorkers();
  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  // The threads started: `workers`, or fewer when the system gave fewer.
  int Threads() const { return static_cast<int>(threads_.size()); }
  bool Full() const { return submitted_ - taken_ == kSlots; }
  bool Empty() const { return submitted_ == taken_; }
  // The slot to fill next. REQUIRES: !Full().
  std::size_t FillSlot() const {
    assert(!Full());
    return submitted_ % kSlots;
  }
  // Hands the filled slot on. REQUIRES: !Full().
  void Submit();
  // The oldest slot not yet released, once worked; rethrows what its work
  // threw. REQUIRES: !Empty().
  std::size_t WaitOldest();
  // The oldest slot is free again. REQUIRES: WaitOldest() gave it.
  void Release() {
    assert(!Empty() && done_[taken_ % kSlots].load(std::memory_order_relaxed));
    ++taken_;
  }

 private:
  // Works a slot and marks it done, keeping what the work threw.
  void Work(std::size_t slot);
  void Serve();
  // Ends the threads once the jobs they are working are done.
  void Stop() noexcept;

  std::function<void(std::size_t)> work_;
  // Counted from the start, a slot being the count modulo kSlots: the
  // caller's two, and under the lock what the workers have been handed and
  // have claimed. A wake-up is sent only to a thread that waits: to idle
  // workers, to the caller when it waits.
  std::size_t submitted_ = 0;
  std::size_t taken_ = 0;
  std::mutex lock_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::size_t handed_ = 0;
  std::size_t claimed_ = 0;
  int idle_ = 0;
  int busy_ = 0;
  bool caller_waits_ = false;
  bool stopping_ = false;
  // Set by the worker that worked the slot, before it takes the lock.
  std::atomic<bool> done_[kSlots] = {};
  std::exception_ptr thrown_[kSlots];
  std::vector<std::thread> threads_;
};

}  // namespace wegplot
