#include "platform/workers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/background_run.h"

namespace wegplot {
namespace {

// Jobs of uneven work, many more than the slots: each is taken back in the
// order it was filled and holds what its work made of it, whatever the
// number of workers (none: worked in Submit).
TEST(OrderedWorkers, GivesJobsBackInTheOrderFilled) {
  struct Job {
    std::uint64_t number = 0;
    std::uint64_t result = 0;
  };
  for (const int workers : {0, 1, 3, 8}) {
    SCOPED_TRACE(workers);
    Job jobs[OrderedWorkers::kSlots];
    OrderedWorkers pool(workers, [&](std::size_t slot) {
      std::uint64_t value = jobs[slot].number;
      for (std::uint64_t i = 0; i < (jobs[slot].number * 7919) % 5000; ++i) value = value * 31 + i;
      jobs[slot].result = value;
    });
    std::uint64_t taken = 0;
    auto take = [&] {
      const Job& job = jobs[pool.WaitOldest()];
      ASSERT_EQ(job.number, taken);
      std::uint64_t value = job.number;
      for (std::uint64_t i = 0; i < (job.number * 7919) % 5000; ++i) value = value * 31 + i;
      ASSERT_EQ(job.result, value);
      ++taken;
      pool.Release();
    };
    for (std::uint64_t number = 0; number < 1000; ++number) {
      if (pool.Full()) take();
      jobs[pool.FillSlot()].number = number;
      pool.Submit();
    }
    while (!pool.Empty()) take();
    EXPECT_EQ(taken, 1000u);
  }
}

// Under a process limit (ulimit -u) the threads the system refuses are not
// a failure: TryStartThread says so, and the workers go on with those they
// got, none at worst, every job worked and given back in order. Each limit
// is tried in a child of its own: the limit cannot be lifted again.
TEST(OrderedWorkers, GoesOnWithTheThreadsTheSystemGives) {
  for (const rlim_t limit : {1, 3}) {
    SCOPED_TRACE(limit);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!testing::LimitProcesses(limit)) ::_exit(10);
      std::vector<std::thread> probe;
      if (limit == 1 && TryStartThread(probe, [] {})) ::_exit(11);
      for (std::thread& thread : probe) thread.join();
      std::uint64_t results[OrderedWorkers::kSlots] = {};
      OrderedWorkers pool(7, [&](std::size_t slot) { results[slot] *= 3; });
      if (pool.Threads() >= 7 || (limit == 1 && pool.Threads() != 0)) ::_exit(12);
      std::uint64_t taken = 0;
      for (std::uint64_t number = 0; number < 500 || !pool.Empty();) {
        if (number < 500 && !pool.Full()) {
          results[pool.FillSlot()] = number++;
          pool.Submit();
          continue;
        }
        if (results[pool.WaitOldest()] != 3 * taken++) ::_exit(13);
        pool.Release();
      }
      ::_exit(taken == 500 ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// What a job's work throws comes out where that job is taken back, and the
// jobs after it are worked all the same.
TEST(OrderedWorkers, AJobsExceptionComesBackWithIt) {
  for (const int workers : {0, 2}) {
    SCOPED_TRACE(workers);
    int numbers[OrderedWorkers::kSlots] = {};
    OrderedWorkers pool(workers, [&](std::size_t slot) {
      if (numbers[slot] == 1) throw std::runtime_error("one");
    });
    for (int number = 0; number < 3; ++number) {
      numbers[pool.FillSlot()] = number;
      pool.Submit();
    }
    EXPECT_EQ(numbers[pool.WaitOldest()], 0);
    pool.Release();
    EXPECT_THROW(pool.WaitOldest(), std::runtime_error);
    pool.Release();
    EXPECT_EQ(numbers[pool.WaitOldest()], 2);
    pool.Release();
    EXPECT_TRUE(pool.Empty());
  }
}

// One worker held on the oldest job until a later job has been worked: the
// caller waiting for the oldest works the later one itself, so the run goes
// on (a caller that only waited would leave the worker held to its time-out).
TEST(OrderedWorkers, TheWaitingCallerWorksJobsNoWorkerHasClaimed) {
  std::mutex lock;
  std::condition_variable changed;
  bool oldest_started = false;
  bool later_worked = false;
  bool oldest_timed_out = false;
  std::thread::id later_thread;
  OrderedWorkers workers(1, [&](std::size_t slot) {
    std::unique_lock<std::mutex> hold(lock);
    if (slot == 0) {
      oldest_started = true;
      changed.notify_all();
      oldest_timed_out =
          !changed.wait_for(hold, std::chrono::seconds(10), [&] { return later_worked; });
    } else {
      later_worked = true;
      later_thread = std::this_thread::get_id();
      changed.notify_all();
    }
  });
  workers.Submit();
  {
    // The one worker has the oldest before the later job is handed on.
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return oldest_started; });
  }
  workers.Submit();
  EXPECT_EQ(workers.WaitOldest(), 0u);
  workers.Release();
  EXPECT_EQ(workers.WaitOldest(), 1u);
  workers.Release();
  EXPECT_FALSE(oldest_timed_out);
  EXPECT_EQ(later_thread, std::this_thread::get_id());
}

// The workers keep the interrupt signals blocked, so that one always reaches
// the thread that reads and writes; the caller's own mask is as it was.
TEST(OrderedWorkers, WorkersNeverTakeAnInterruptSignal) {
  sigset_t seen[OrderedWorkers::kSlots];
  std::atomic<bool> worked{false};
  OrderedWorkers pool(2, [&](std::size_t slot) {
    pthread_sigmask(SIG_BLOCK, nullptr, &seen[slot]);
    worked = true;
  });
  const std::size_t slot = pool.FillSlot();
  pool.Submit();
  // Worked by a worker, not by the caller, which works a job no worker took.
  while (!worked) std::this_thread::yield();
  ASSERT_EQ(pool.WaitOldest(), slot);
  pool.Release();
  sigset_t caller;
  pthread_sigmask(SIG_BLOCK, nullptr, &caller);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EQ(sigismember(&seen[slot], signal_number), 1) << signal_number;
    EXPECT_EQ(sigismember(&caller, signal_number), 0) << signal_number;
  }
}

}  // namespace
}  // namespace wegplot
