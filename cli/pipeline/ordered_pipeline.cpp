#include "pipeline/ordered_pipeline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace glyphreel::cli {
namespace {

class Pipeline {
 public:
  Pipeline(int64_t job_count, int window, const ProduceFunction& produce)
      : job_count_(job_count), produce_(produce), slots_(window) {}

  void Work() {
    platform::BlockStopSignalsInThisThread();
    for (;;) {
      int64_t job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // A job may start only when its slot's previous result has been written.
        room_.wait(lock, [&] {
          return failed_ || next_claim_ >= job_count_ ||
                 next_claim_ < next_write_ + static_cast<int64_t>(slots_.size());
        });
        if (failed_ || next_claim_ >= job_count_) return;
        job = next_claim_++;
      }
      Slot& slot = SlotOf(job);
      try {
        slot.job.job = job;
        slot.job.text.clear();
        produce_(slot.job);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.ready = true;
      }
      done_.notify_all();
    }
  }

  // Runs on the calling thread: every result in order, or until something fails.
  void Write(const ConsumeFunction& consume, const std::function<bool()>& stop_requested) {
    for (int64_t job = 0; job < job_count_; ++job) {
      Slot& slot = SlotOf(job);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!slot.ready && !failed_) {
          done_.wait_for(lock, std::chrono::milliseconds(100));
          if (!slot.ready && !failed_ && stop_requested()) {
            lock.unlock();
            Fail(std::make_exception_ptr(Interrupted()));
            return;
          }
        }
        if (failed_) return;
      }
      try {
        if (stop_requested()) throw Interrupted();
        consume(slot.job);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.ready = false;
        ++next_write_;
      }
      room_.notify_all();
    }
  }

  void Fail(std::exception_ptr error) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failed_) error_ = error;
      failed_ = true;
    }
    room_.notify_all();
    done_.notify_all();
  }

  std::exception_ptr Error() const { return error_; }

 private:
  struct Slot {
    PipelineJob job;
    bool ready = false;  // guarded by mutex_
  };

  Slot& SlotOf(int64_t job) { return slots_[static_cast<size_t>(job % slots_.size())]; }

  const int64_t job_count_;
  const ProduceFunction& produce_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable room_;  // a slot was freed, or the run failed
  std::condition_variable done_;  // a result is ready, or the run failed
  int64_t next_claim_ = 0;
  int64_t next_write_ = 0;
  bool failed_ = false;
  std::exception_ptr error_;
};

}  // namespace

void RunOrderedPipeline(int64_t job_count, int threads, int window, const ProduceFunction& produce,
                        const ConsumeFunction& consume,
                        const std::function<bool()>& stop_requested) {
  window = std::max(window, 1);
  // Threads beyond the window, or beyond the jobs, would only wait.
  const int64_t useful = std::min<int64_t>({threads, window, job_count});
  threads = static_cast<int>(std::max<int64_t>(useful, 1));
  Pipeline pipeline(job_count, window, produce);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  try {
    for (int i = 0; i < threads; ++i) workers.emplace_back([&] { pipeline.Work(); });
  } catch (...) {
    // A thread that could not start: the ones that did still finish their jobs below.
    pipeline.Fail(std::current_exception());
  }
  pipeline.Write(consume, stop_requested);
  for (std::thread& worker : workers) worker.join();
  if (pipeline.Error()) std::rethrow_exception(pipeline.Error());
}

}  // namespace glyphreel::cli
