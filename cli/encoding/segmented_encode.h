#pragma once
// A long render cut into contiguous segments that encode side by side, each on its own threads
// with an encoder of its own that starts from a key frame, into packets that the writer takes in
// order.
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
#include "plan/render_plan.h"
#include "terminal/progress_bar.h"

namespace glyphreel::cli {

// The encoders' time base: one tick of the render's rate.
AVRational TimeBase(const RenderPlan& plan);

// One contiguous run of pictures, encoded by one worker into packets that wait in memory until
// the writer takes them, in order.
struct Segment {
  size_t first = 0;
  size_t end = 0;
  std::vector<Packet> packets;              // guarded by the run's mutex
  size_t packet_bytes = 0;                  // of `packets`; guarded by the run's mutex
  AVCodecParameters* parameters = nullptr;  // set before the first packet
  bool done = false;                        // guarded by the run's mutex
  ~Segment() { avcodec_parameters_free(&parameters); }
};

// What is in memory does not grow with the movie's length: the pictures are cut into short
// segments that a few workers (as many as SegmentCount gives) take in order, each with an
// encoder of its own that starts from a key frame. The writer takes the oldest segment's packets
// as they come, and a worker ahead of it waits once the packets held for later segments pass
// kHeldPacketBytes (the one the writer takes, once its own pass kWritingPacketBytes).
class SegmentedEncode {
 public:
  // Packets of later segments held at most, beyond one packet of each worker.
  static constexpr size_t kHeldPacketBytes = size_t{64} << 20;
  // Packets of the segment being written held at most, should the writer fall behind (a disk
  // that is slow to take them).
  static constexpr size_t kWritingPacketBytes = size_t{16} << 20;

  SegmentedEncode(const RenderPlan& plan, const DrawFunction& draw, const VideoSettings& settings,
                  bool global_header);
  // Stops the workers and waits for them.
  ~SegmentedEncode();

  void Start();
  // Moves segment i's packets so far into `packets` (emptied first), waiting for one at least,
  // drawing progress and watching for a stop. `finished`: the segment has no more. False when
  // the run failed. Segment i's parameters are set once it returned true.
  bool Take(size_t i, std::vector<Packet>& packets, bool& finished, ProgressPass& progress);
  Segment& segment(size_t i) { return segments_[i]; }
  size_t size() const { return segments_.size(); }
  // Records the run's first failure and stops every worker.
  void Fail(std::exception_ptr error);
  // Joins every worker and rethrows the first failure.
  void Finish();

 private:
  void Work();
  void RunSegment(Segment& segment, size_t index);
  void Encode(Segment& segment, size_t index);
  static void Blacken(AVFrame& frame);
  void Send(AVCodecContext* encoder, const AVFrame* frame, Segment& segment, size_t index);
  int64_t DurationAt(int64_t pts, const Segment& segment) const;

  const RenderPlan& plan_;
  const DrawFunction& draw_;
  const VideoSettings& settings_;
  const bool global_header_;
  int workers_count_ = 1;
  int threads_per_segment_ = 1;
  std::deque<Segment> segments_;  // never moved: the workers hold references
  std::vector<std::thread> workers_;
  std::atomic<size_t> next_segment_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::exception_ptr error_;  // guarded by mutex_
  size_t writing_ = 0;        // the segment the writer takes; guarded by mutex_
  size_t held_bytes_ = 0;     // of later segments' packets; guarded by mutex_
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> done_pictures_{0};
};

}  // namespace glyphreel::cli
