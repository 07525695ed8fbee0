#pragma once
// A long render cut into contiguous segments that encode side by side, each on its own threads
// with an encoder of its own that starts from a key frame, into packets kept in memory until the
// writer takes them in order.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "encoding/builtin_encoder.h"
#include "encoding/libav_handles.h"
#include "encoding/video_settings.h"
#include "render_plan.h"
#include "terminal/progress_bar.h"

namespace glyphreel::cli {

// The encoders' time base: one tick of the render's rate.
AVRational TimeBase(const RenderPlan& plan);

// One contiguous run of pictures, encoded on its own thread into packets kept in memory until
// the writer takes them in order.
struct Segment {
  size_t first = 0;
  size_t end = 0;
  std::vector<Packet> packets;
  AVCodecParameters* parameters = nullptr;
  bool done = false;  // guarded by the run's mutex
  ~Segment() { avcodec_parameters_free(&parameters); }
};

// Cuts the planned pictures into segments (as many as SegmentCount gives) and encodes them on
// worker threads; the caller takes each segment's packets in order.
class SegmentedEncode {
 public:
  SegmentedEncode(const RenderPlan& plan, const DrawFunction& draw, const VideoSettings& settings,
                  bool global_header);
  // Stops the workers and waits for them.
  ~SegmentedEncode();

  void Start();
  // Waits for segment i, drawing progress and watching for a stop; false when the run failed.
  bool WaitFor(size_t i, ProgressPass& progress);
  Segment& segment(size_t i) { return segments_[i]; }
  size_t size() const { return segments_.size(); }
  // Records the run's first failure and stops every worker.
  void Fail(std::exception_ptr error);
  // Joins every worker and rethrows the first failure.
  void Finish();

 private:
  void RunSegment(Segment& segment);
  void Encode(Segment& segment);
  static void Blacken(AVFrame& frame);
  void Send(AVCodecContext* encoder, const AVFrame* frame, Segment& segment);
  int64_t DurationAt(int64_t pts, const Segment& segment) const;

  const RenderPlan& plan_;
  const DrawFunction& draw_;
  const VideoSettings& settings_;
  const bool global_header_;
  int threads_per_segment_ = 1;
  std::deque<Segment> segments_;  // never moved: the workers hold references
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::exception_ptr error_;  // guarded by mutex_
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> done_pictures_{0};
};

}  // namespace glyphreel::cli
