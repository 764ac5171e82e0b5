// The batch writer: workers fill a ring of buffers, the calling thread empties it in order.
#include "scene/batch_writer.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/parallel_for.h"

namespace {

class BatchRing {
 public:
  BatchRing(SceneSink& scene, std::size_t count, std::size_t batchSize,
            const BatchFormatter& format, unsigned workers)
      : scene_(scene),
        count_(count),
        batchSize_(batchSize),
        batches_((count + batchSize - 1) / batchSize),
        format_(format),
        slots_(workers + 2) {}

  // Formats batches until none is left (or the run is abandoned).
  void work() {
    for (;;) {
      std::size_t batch;
      {
        std::unique_lock lock(mutex_);
        if (stop_ || nextBatch_ == batches_) return;
        batch = nextBatch_++;
        // The slot is free once the batch that used it before has been written.
        slotFree_.wait(lock, [&] { return stop_ || batch < written_ + slots_.size(); });
        if (stop_) return;
      }
      Slot& slot = slots_[batch % slots_.size()];
      try {
        slot.text.clear();
        const std::size_t first = batch * batchSize_;
        format_(slot.text, first, std::min(first + batchSize_, count_));
      } catch (const std::bad_alloc&) {
        std::lock_guard lock(mutex_);
        stop_ = true;
        slotReady_.notify_all();
        slotFree_.notify_all();
        return;
      }
      std::lock_guard lock(mutex_);
      slot.ready = true;
      slotReady_.notify_all();
    }
  }

  // Writes the batches in order as they become ready; false when a worker ran out of memory.
  bool drain() {
    for (std::size_t batch = 0; batch < batches_; ++batch) {
      Slot& slot = slots_[batch % slots_.size()];
      {
        std::unique_lock lock(mutex_);
        slotReady_.wait(lock, [&] { return stop_ || slot.ready; });
        if (stop_) return false;
      }
      scene_.writeBlock(slot.text.view());
      std::lock_guard lock(mutex_);
      slot.ready = false;
      ++written_;
      slotFree_.notify_all();
    }
    return true;
  }

  // Stops the workers at their next step.
  void abandon() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    slotFree_.notify_all();
    slotReady_.notify_all();
  }

 private:
  struct Slot {
    SceneSink text;
    bool ready = false;
  };

  SceneSink& scene_;
  const std::size_t count_;
  const std::size_t batchSize_;
  const std::size_t batches_;
  const BatchFormatter& format_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable slotReady_;
  std::condition_variable slotFree_;
  std::size_t nextBatch_ = 0;
  std::size_t written_ = 0;
  bool stop_ = false;
};

// Stops the ring and joins the threads it holds whatever way the scope is left.
class Workers {
 public:
  explicit Workers(BatchRing& ring) : ring_(ring) {}
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() {
    ring_.abandon();
    for (std::thread& t : threads_) t.join();
  }
  // Starts up to `count` threads; as many as the system gives.
  void start(unsigned count) {
    threads_.reserve(count);
    try {
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { ring_.work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for still finish the work.
    }
  }
  bool empty() const { return threads_.empty(); }

 private:
  BatchRing& ring_;
  std::vector<std::thread> threads_;
};

}  // namespace

void writeInBatches(SceneSink& scene, std::size_t count, std::size_t batchSize,
                    const BatchFormatter& format, unsigned workers) {
  if (workers == 0) workers = defaultWorkers();
  batchSize = std::max<std::size_t>(batchSize, 1);
  if (workers < 2 || count <= batchSize) {
    format(scene, 0, count);
    return;
  }
  auto ring = std::make_unique<BatchRing>(scene, count, batchSize, format, workers);
  bool started = false;
  bool complete = false;
  {
    Workers pool(*ring);
    pool.start(workers);
    started = !pool.empty();
    if (started) complete = ring->drain();
  }
  // A run stops early only when a worker ran out of memory.
  if (started && !complete) throw std::bad_alloc();
  if (!started) format(scene, 0, count);  // no thread could be started: nothing written yet
}
