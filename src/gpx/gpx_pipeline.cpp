#include "gpx/gpx_pipeline.h"

#include <pthread.h>

#include <array>
#include <cassert>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/interrupt_poll.h"

namespace wegplot::gpx {
namespace {

enum class EventKind : std::uint8_t { kWaypoint, kRoute, kRoutePoint, kTrack, kTrackPoint };

// A point's texts in the order a record keeps them; a route keeps its name
// and number in the first two, a track its name in the first.
constexpr std::size_t kPointTexts = 7;

// One event; its texts stand in the batch's texts one after the other.
struct EventRecord {
  EventKind kind;
  bool has_latitude;
  bool has_longitude;
  unsigned long line;
  std::string_view file;
  std::array<std::uint32_t, kPointTexts> sizes;
};

// A batch keeps what its longest texts needed up to this, and gives back
// the rest once taken in (an attribute, which nothing cuts, may be long).
constexpr std::size_t kKeptTextCapacity = 4 * kBatchBytes;

struct Batch {
  std::vector<EventRecord> records;
  std::string texts;

  bool Full() const { return records.size() >= kBatchEvents || texts.size() >= kBatchBytes; }
  void Clear() {
    records.clear();
    records.reserve(kBatchEvents);
    texts.clear();
    if (texts.capacity() > kKeptTextCapacity) texts.shrink_to_fit();
  }
};

// Thrown through the reading when the taking in has stopped: the reading
// has nothing more to do.
struct TakingInStopped {};

// The ring of batches between the reading (the producer, filling one batch
// at a time) and the taking in (the consumer). Counts run from the start;
// a batch is its count modulo kPipelineBatches.
class EventQueue {
 public:
  // The batch the producer fills; it owns it until Publish.
  Batch& Filling() { return batches_[published_ % kPipelineBatches]; }

  // Hands the filled batch over and waits for a free one, which it clears.
  // Throws TakingInStopped once the consumer has stopped.
  void Publish() {
    std::unique_lock<std::mutex> hold(lock_);
    ++published_;
    changed_.notify_all();
    changed_.wait(hold, [&] { return published_ - released_ < kPipelineBatches || stopped_; });
    if (stopped_) throw TakingInStopped{};
    hold.unlock();
    Filling().Clear();
  }
  // The reading has ended: what it filled is handed over, and the consumer
  // stops once it has taken it in.
  void Finish() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!Filling().records.empty()) ++published_;
    finished_ = true;
    changed_.notify_all();
  }
  // The consumer stops after the batch it is taking in.
  void Cancel() {
    const std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = true;
    changed_.notify_all();
  }

  // The next batch to take in, or nullptr at the end.
  Batch* Next() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return released_ < published_ || finished_ || cancelled_; });
    if (cancelled_ || released_ == published_) return nullptr;
    return &batches_[released_ % kPipelineBatches];
  }
  // The batch from Next is free again.
  void Done() {
    const std::lock_guard<std::mutex> hold(lock_);
    ++released_;
    changed_.notify_all();
  }
  // The consumer has stopped (it failed): the producer stops at its next
  // Publish.
  void Stop() {
    const std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::array<Batch, kPipelineBatches> batches_;
  std::size_t published_ = 0;  // written by the producer, under the lock
  std::size_t released_ = 0;   // written by the consumer, under the lock
  bool finished_ = false;
  bool cancelled_ = false;
  bool stopped_ = false;
};

// The producer's side: each event becomes a record of the filling batch.
// The file name an event names lives only as long as its reading, which
// can end before the event is taken in: records name a copy.
class QueueSink final : public GpxEvents {
 public:
  explicit QueueSink(EventQueue& queue) : queue_(queue) {}

  void OnWaypoint(const GpxPoint& point) override { AddPoint(EventKind::kWaypoint, point); }
  void OnRoutePoint(const GpxPoint& point) override { AddPoint(EventKind::kRoutePoint, point); }
  void OnTrackPoint(const GpxPoint& point) override { AddPoint(EventKind::kTrackPoint, point); }
  void OnRoute(const GpxRoute& route) override {
    Add(EventKind::kRoute, false, false, route.line, route.file, {&route.name, &route.number});
  }
  void OnTrack(const GpxTrack& track) override {
    Add(EventKind::kTrack, false, false, track.line, track.file, {&track.name});
  }

 private:
  void AddPoint(EventKind kind, const GpxPoint& p) {
    Add(kind, p.has_latitude, p.has_longitude, p.line, p.file,
        {&p.latitude, &p.longitude, &p.name, &p.description, &p.comment, &p.elevation, &p.time});
  }
  void Add(EventKind kind, bool has_latitude, bool has_longitude, unsigned long line,
           std::string_view file, std::initializer_list<const std::string*> texts) {
    assert(texts.size() <= kPointTexts);
    Batch& batch = queue_.Filling();
    EventRecord record{kind, has_latitude, has_longitude, line, KeptName(file), {}};
    std::size_t i = 0;
    std::size_t total = 0;
    for (const std::string* text : texts) {
      record.sizes[i++] = static_cast<std::uint32_t>(text->size());
      total += text->size();
    }
    // One growth of the texts, then plain copies: most texts are empty.
    std::size_t at = batch.texts.size();
    batch.texts.resize(at + total);
    for (const std::string* text : texts) {
      if (text->empty()) continue;
      std::memcpy(batch.texts.data() + at, text->data(), text->size());
      at += text->size();
    }
    batch.records.push_back(record);
    if (batch.Full()) queue_.Publish();
  }

  // A copy of `file`, made the first time it is met. The copies never
  // move (a deque keeps its elements in place) and the taking in reads
  // only the copies, never the deque.
  std::string_view KeptName(std::string_view file) {
    if (file.data() != last_seen_.data() || file.size() != last_seen_.size()) {
      last_seen_ = file;
      names_.emplace_back(file);
      last_kept_ = names_.back();
    }
    return last_kept_;
  }

  EventQueue& queue_;
  std::deque<std::string> names_;
  std::string_view last_seen_;
  std::string_view last_kept_;
};

// The consumer's side: the records of each batch, as events again.
void TakeIn(EventQueue& queue, GpxEvents& events) {
  GpxPoint point;
  GpxRoute route;
  GpxTrack track;
  for (Batch* batch; (batch = queue.Next()) != nullptr; queue.Done()) {
    const char* at = batch->texts.data();
    for (const EventRecord& record : batch->records) {
      std::size_t i = 0;
      const auto take = [&](std::string& text) {
        text.assign(at, record.sizes[i]);
        at += record.sizes[i++];
      };
      switch (record.kind) {
        case EventKind::kRoute:
          route.file = record.file;
          route.line = record.line;
          take(route.name);
          take(route.number);
          events.OnRoute(route);
          break;
        case EventKind::kTrack:
          track.file = record.file;
          track.line = record.line;
          take(track.name);
          events.OnTrack(track);
          break;
        case EventKind::kWaypoint:
        case EventKind::kRoutePoint:
        case EventKind::kTrackPoint:
          point.file = record.file;
          point.line = record.line;
          point.has_latitude = record.has_latitude;
          point.has_longitude = record.has_longitude;
          for (std::string* text : {&point.latitude, &point.longitude, &point.name,
                                    &point.description, &point.comment, &point.elevation,
                                    &point.time}) {
            take(*text);
          }
          if (record.kind == EventKind::kWaypoint) {
            events.OnWaypoint(point);
          } else if (record.kind == EventKind::kRoutePoint) {
            events.OnRoutePoint(point);
          } else {
            events.OnTrackPoint(point);
          }
          break;
      }
    }
  }
}

// Starts `body` on a thread that never takes an interrupt signal, so that
// one always reaches the reading's blocked read on the caller's thread.
// Throws std::system_error when no thread can start.
template <typename Body>
std::thread StartWithoutSignals(Body body) {
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (const int signal_number : kInterruptSignals) sigaddset(&blocked, signal_number);
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  try {
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
}

bool IsInterruption(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Interruption&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void ReadGpxPipelined(const GpxRead& read, GpxEvents& events, Diagnostics& diag, int threads) {
  if (threads < 2) return read(events, diag);
  EventQueue queue;
  std::exception_ptr taking_in_failure;
  std::thread taking_in;
  try {
    taking_in = StartWithoutSignals([&] {
      try {
        TakeIn(queue, events);
      } catch (...) {
        taking_in_failure = std::current_exception();
        queue.Stop();
      }
    });
  } catch (const std::system_error&) {
    return read(events, diag);  // one thread does it all
  }

  // The reading fails through a Diagnostics of its own: diag is the
  // taking in's while it runs.
  Diagnostics reader_diag;
  reader_diag.fd = diag.fd;
  reader_diag.program = diag.program;
  std::exception_ptr reading_failure;
  QueueSink sink(queue);
  try {
    read(sink, reader_diag);
  } catch (const TakingInStopped&) {
    // taking_in_failure says why.
  } catch (...) {
    reading_failure = std::current_exception();
  }
  const bool interrupted = reading_failure && IsInterruption(reading_failure);
  if (interrupted) {
    queue.Cancel();
  } else {
    queue.Finish();
  }
  taking_in.join();

  // An interrupt ends the run at once. Else the taking in failed at an
  // event before any failure of the reading, which a single thread would
  // never have reached.
  if (interrupted) std::rethrow_exception(reading_failure);
  if (taking_in_failure) std::rethrow_exception(taking_in_failure);
  if (reading_failure) {
    diag.failure_text = std::move(reader_diag.failure_text);
    std::rethrow_exception(reading_failure);
  }
}

}  // namespace wegplot::gpx
