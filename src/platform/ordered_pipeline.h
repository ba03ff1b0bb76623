// The one shape of a pass over a file with workers: the caller fills jobs in
// file order, workers work them in any order, and the caller drains them
// strictly in the order it filled them. A failure of the reading comes only
// after every job filled before it has been drained, and nothing is drained
// after a failure, so the first failure in file order is the one that ends
// the pass, whatever the thread count.
//
//   OrderedPipeline<Job> pipe(3, Work, Drain);
//   pipe.Run([&] { Fill(pipe.Filling()); if (full) pipe.Submit(); },
//            [&] { return AtEnd(); });
//     -> Work(job) on a worker for each job, Drain(job) here, in order
//
// A Job has Empty() (nothing filled) and Clear(); it is cleared before it is
// filled again. `seal`, when given, runs on the filling job just before it
// is handed on (to copy what still points into a read buffer).
#pragma once

#include <functional>
#include <utility>

#include "platform/interrupt_poll.h"
#include "platform/workers.h"

namespace wegplot {

template <typename Job>
class OrderedPipeline {
 public:
  // `workers` threads besides the caller's (0: all on the caller's thread).
  OrderedPipeline(int workers, std::function<void(Job&, std::size_t slot)> work,
                  std::function<void(Job&)> drain, std::function<void(Job&)> seal = {})
      : drain_(std::move(drain)),
        seal_(std::move(seal)),
        workers_(workers, [this, work = std::move(work)](std::size_t slot) { work(jobs_[slot], slot); }),
        filling_(&jobs_[workers_.FillSlot()]) {
    filling_->Clear();
  }
  OrderedPipeline(const OrderedPipeline&) = delete;
  OrderedPipeline& operator=(const OrderedPipeline&) = delete;

  Job& Filling() { return *filling_; }

  // The filling job goes to the workers; when every slot is in flight, the
  // oldest is drained first to free one.
  void Submit() {
    if (seal_) seal_(*filling_);
    workers_.Submit();
    if (workers_.Full()) DrainOldest();
    filling_ = &jobs_[workers_.FillSlot()];
    filling_->Clear();
  }

  // Everything filled so far drained, in order.
  void DrainAll() {
    if (!Filling().Empty()) Submit();
    while (!workers_.Empty()) DrainOldest();
  }

  // read() until at_end(), an interrupt polled before each read, then
  // everything drained. A failure of read() or at_end() passes on once the
  // jobs filled before it are drained; a failure of the draining passes on
  // at once.
  template <typename Read, typename AtEnd>
  void Run(Read&& read, AtEnd&& at_end) {
    try {
      do {
        PollInterrupt();
        read();
      } while (!at_end());
    } catch (...) {
      if (!drain_failed_) DrainAll();
      throw;
    }
    DrainAll();
  }

 private:
  void DrainOldest() {
    try {
      drain_(jobs_[workers_.WaitOldest()]);
    } catch (...) {
      drain_failed_ = true;
      throw;
    }
    workers_.Release();
  }

  std::function<void(Job&)> drain_;
  std::function<void(Job&)> seal_;
  bool drain_failed_ = false;
  Job jobs_[OrderedWorkers::kSlots];
  // Its threads end before the jobs they work on.
  OrderedWorkers workers_;
  Job* filling_;  // the slot to fill, found once for each job
};

}  // namespace wegplot
