#include "platform/workers.h"

#include <pthread.h>

#include <csignal>

#include "platform/interrupt_poll.h"

namespace wegplot {

OrderedWorkers::OrderedWorkers(int workers, std::function<void(std::size_t)> work)
    : work_(std::move(work)) {
  if (workers <= 0) return;
  // The threads start with the interrupt signals blocked and keep them so.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (const int signal_number : kInterruptSignals) sigaddset(&blocked, signal_number);
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  try {
    for (int i = 0; i < workers; ++i) {
      if (!TryStartThread(threads_, [this] { Serve(); })) break;
    }
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    Stop();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

OrderedWorkers::~OrderedWorkers() { Stop(); }

void OrderedWorkers::Stop() noexcept {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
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
  done_[slot].store(true, std::memory_order_release);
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
  bool wake = false;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ++handed_;
    // Another worker is woken only when none works or jobs pile up: a
    // worker that finishes a job takes the next one without sleeping, and
    // every wake-up costs the caller a system call.
    wake = idle_ > 0 && (busy_ == 0 || handed_ - claimed_ >= kBacklogToWake);
  }
  if (wake) work_ready_.notify_one();
}

std::size_t OrderedWorkers::WaitOldest() {
  assert(!Empty());
  const std::size_t slot = taken_ % kSlots;
  if (!threads_.empty()) {
    // While the oldest job is not done and every worker is busy, the caller
    // works the jobs no worker has claimed, the oldest of them first: with
    // few processors its share of the work is then never idle time. With a
    // worker idle, that worker is woken for them instead, and the caller
    // stays free for its files.
    std::unique_lock<std::mutex> hold(lock_);
    while (!done_[slot].load(std::memory_order_acquire) && claimed_ < handed_) {
      if (idle_ > 0) {
        work_ready_.notify_one();
        break;
      }
      const std::size_t next = claimed_++ % kSlots;
      hold.unlock();
      Work(next);
      hold.lock();
    }
    if (!done_[slot].load(std::memory_order_acquire)) {
      caller_waits_ = true;
      work_done_.wait(hold, [&] { return done_[slot].load(std::memory_order_acquire); });
      caller_waits_ = false;
    }
    hold.unlock();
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
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    ++idle_;
    work_ready_.wait(hold, [&] { return stopping_ || claimed_ < handed_; });
    --idle_;
    // Jobs not yet claimed when the caller stops are never taken back.
    if (stopping_) return;
    const std::size_t slot = claimed_++ % kSlots;
    ++busy_;
    hold.unlock();
    Work(slot);
    hold.lock();
    --busy_;
    if (caller_waits_) work_done_.notify_one();
  }
}

}  // namespace wegplot
