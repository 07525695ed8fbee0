/*
 * Encodes a movie by feeding drawn pictures to several ffmpeg programs at once and joining what
 * they write. EncodeWithFfmpegSegments lists the pictures with their start ticks, cuts them into
 * contiguous segments and hands these to a SegmentRun, whose worker threads take segment after
 * segment, each with an ffmpeg of its own. The workers share an index counter, a stop flag and the
 * list of running programs, so one failure ends them all, while the calling thread shows progress
 * and watches for the stop signal. Only after every segment has succeeded is the list written and
 * the join started; a single segment goes straight to the output.
 */
#include "encoding/ffmpeg_segments.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "encoding/ffmpeg_command.h"
#include "encoding/ffmpeg_process.h"
#include "encoding/timeline.h"
#include "errors/command_errors.h"
#include "files/file_name.h"
#include "files/output_check.h"
#include "platform/platform.h"
#include "terminal/progress_bar.h"

namespace glyphreel::cli {
namespace {

// About 30 characters a term: some 12 000 characters of start times at most on a command line.
constexpr size_t kMaxStartTerms = 400;

// Removes the files it was given when it goes, whatever happened.
class Scratch {
 public:
  ~Scratch() {
    for (const std::string& path : paths_) files::RemoveFile(path);
  }
  // The reference holds only until the next Add, which may move the strings.
  const std::string& Add(std::string path) { return paths_.emplace_back(std::move(path)); }

 private:
  std::vector<std::string> paths_;
};

// Good for one Run: the counters, the stop flag and the error are not reset afterwards.
class SegmentRun {
 public:
  SegmentRun(const RenderPlan& plan, const DrawFunction& draw, const VideoSettings& settings,
             const std::string& ffmpeg)
      : plan_(plan), draw_(draw), settings_(settings), ffmpeg_(ffmpeg) {}

  // Encodes every segment on `processes` programs at once, segment i into outputs[i].
  void Run(const SentPictures& sent, const std::vector<FfmpegSegment>& segments,
           const std::vector<std::string>& outputs, const std::optional<RepeatedTicks>& last,
           int processes) {
    sent_ = &sent;
    segments_ = &segments;
    outputs_ = &outputs;
    last_ = last;
    // Shares the cores among the programs: 8 threads over 3 processes give 2 each, and never less
    // than 1. A lone ffmpeg gets 0 and chooses for itself.
    threads_each_ = segments.size() > 1 ? std::max(1, plan_.threads / processes) : 0;
    ProgressPass progress(plan_.progress, "encode");
    const int workers = std::min<int>(processes, static_cast<int>(segments.size()));
    std::vector<std::thread> threads;
    try {
      for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Work(); });
    } catch (...) {
      // Threads already started must still be joined, so the error is kept and the wait below
      // counts just those that exist.
      Fail(std::current_exception());
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (finished_ < static_cast<int>(threads.size())) {
        // The timeout lets the stop signal and the progress be looked at ten times a second even
        // when no worker reports.
        changed_.wait_for(lock, std::chrono::milliseconds(100));
        // Fail takes mutex_ itself, so calling it with the lock held would deadlock.
        lock.unlock();
        // done_ counts pictures sent, which is one more than the planned frames when a single
        // picture is sent twice.
        progress.Update(std::min<int64_t>(done_, static_cast<int64_t>(plan_.frames.size())));
        if (platform::StopSignal() != 0) Fail(std::make_exception_ptr(Interrupted()));
        lock.lock();
      }
    }
    for (std::thread& thread : threads) thread.join();
    // Ctrl+C reaches the programs too, and one may have been seen to fail before the stop.
    if (platform::StopSignal() != 0) throw Interrupted();
    if (error_) std::rethrow_exception(error_);
    progress.Finish();
  }

 private:
  void Work() {
    platform::BlockStopSignalsInThisThread();
    for (;;) {
      // The atomic increment gives each segment to one worker; the index runs past the end as the
      // workers find nothing left.
      const size_t i = next_++;
      if (i >= segments_->size() || stop_) break;
      try {
        Encode(i);
      } catch (...) {
        Fail(std::current_exception());
        break;
      }
    }
    // Reached after a failure too: Run waits until every started thread has counted itself here.
    std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
    changed_.notify_all();
  }

  // The first failure is the one reported; every program still at work is stopped, so that
  // their writers give up too.
  void Fail(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = error;
    stop_ = true;
    // Unwatch needs the same lock, so no child in the list can be destroyed during this loop.
    for (platform::ChildProcess* child : running_) child->Terminate();
    changed_.notify_all();
  }

  // Which ffmpeg: said only where there are several.
  std::string Which(size_t i) const {
    if (segments_->size() == 1) return "";
    const FfmpegSegment& segment = (*segments_)[i];
    return " on segment " + std::to_string(i + 1) + " of " + std::to_string(segments_->size()) +
           " (movie frames " + std::to_string(plan_.frames[sent_->pictures[segment.first]]) +
           " to " + std::to_string(plan_.frames[sent_->pictures[segment.end - 1]]) + ")";
  }

  void Encode(size_t i) {
    const FfmpegSegment& segment = (*segments_)[i];
    // Each segment's times start at 0; the join puts it where it belongs.
    std::vector<int64_t> starts;
    // Sent starts 120, 121, 125 become 0, 1, 5.
    for (size_t k = segment.first; k < segment.end; ++k) {
      starts.push_back(sent_->starts[k] - sent_->starts[segment.first]);
    }
    EncodeTiming timing;
    timing.starts = StartTicksExpression(starts);
    timing.threads = threads_each_;
    timing.part = segments_->size() > 1;
    // In a joined video the last picture's length is given to the join instead.
    if (!timing.part) timing.last = last_;
    std::unique_ptr<platform::ChildProcess> child =
        StartFfmpeg(EncodeCommand(ffmpeg_, settings_, plan_.Format(), (*outputs_)[i], timing));
    Watch(child.get());
    // Declared after child and so destroyed before it: on a return or a throw the pointer leaves
    // running_ while the process object still exists.
    struct Unwatching {
      SegmentRun* run;
      platform::ChildProcess* child;
      ~Unwatching() { run->Unwatch(child); }
    } unwatching{this, child.get()};
    std::vector<uint8_t> picture(plan_.geometry.OutputBytes());
    for (size_t k = segment.first; k < segment.end; ++k) {
      if (stop_) return;
      draw_(plan_.frames[sent_->pictures[k]], picture.data());
      if (!child->Write(picture.data(), picture.size())) {
        // Ctrl+C reaches every program of the terminal, ours too.
        if (platform::StopSignal() != 0) throw Interrupted();
        // Another worker failed and Fail ended this program; that first error is already held, so
        // this one is not reported.
        if (stop_) return;
        throw FfmpegFailure(*child, "ffmpeg stopped reading frames" + Which(i));
      }
      ++done_;
    }
    child->CloseInput();
    // From here Fail no longer terminates this program, which has all its pictures and only has to
    // finish. The guard's second Unwatch then finds nothing to remove.
    Unwatch(child.get());
    const bool succeeded = child->Wait().Success();
    if (!succeeded && platform::StopSignal() != 0) throw Interrupted();
    if (!succeeded && !stop_) throw FfmpegFailure(*child, "ffmpeg failed" + Which(i));
  }

  // Fail sets stop_ and walks running_ under this same lock, so a new child is either found there
  // or stopped here.
  void Watch(platform::ChildProcess* child) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.push_back(child);
    // A failure before this one was watched did not stop it.
    if (stop_) child->Terminate();
  }

  void Unwatch(platform::ChildProcess* child) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.erase(std::remove(running_.begin(), running_.end(), child), running_.end());
  }

  const RenderPlan& plan_;
  const DrawFunction& draw_;
  const VideoSettings& settings_;
  const std::string& ffmpeg_;
  // These three are borrowed from Run's caller, and the workers are joined before Run returns; the
  // temporary {path} of a single segment lives just that long.
  const SentPictures* sent_ = nullptr;
  const std::vector<FfmpegSegment>* segments_ = nullptr;
  const std::vector<std::string>* outputs_ = nullptr;
  std::optional<RepeatedTicks> last_;
  int threads_each_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<int64_t> done_{0};
  // Set under mutex_, but atomic because the workers read it between pictures without the lock.
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  int finished_ = 0;                              // guarded by mutex_
  std::exception_ptr error_;                      // guarded by mutex_
  std::vector<platform::ChildProcess*> running_;  // guarded by mutex_
};

// ffmpeg takes relative names in a concat list from the list's own folder, not the working
// directory. If the path cannot be resolved it is returned unchanged.
std::string Absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(files::PathOfName(path), error);
  return error ? path : files::NameOfPath(absolute);
}

}  // namespace

void WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = files::OpenFile(path, "wb");
  if (!file) throw CommandError("cannot write '" + path + "': " + SystemReason());
  const bool complete = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Taken before fclose, which could replace the reason of the failed write.
  const std::string reason = complete ? std::string() : SystemReason();
  // Closing flushes the buffer, so a full disk may show only here. fclose comes first in the test
  // so that the file is closed after a failed write too.
  if (std::fclose(file) != 0 || !complete) {
    throw CommandError("cannot write '" + path + "': " + (complete ? SystemReason() : reason));
  }
}

SentPictures PicturesToSend(const RenderPlan& plan) {
  SentPictures sent;
  for (size_t i = 0; i < plan.frames.size(); ++i) {
    sent.pictures.push_back(i);
    sent.starts.push_back(plan.StartTick(i));
  }
  sent.end = plan.frames.empty() ? 0 : plan.EndTick(plan.frames.size() - 1);
  // One picture from tick 0 to 50 is sent with starts 0 and 49; one that lasts a single tick is
  // sent once.
  if (sent.starts.size() == 1 && sent.end - sent.starts[0] > 1) {
    sent.pictures.push_back(0);
    sent.starts.push_back(sent.end - 1);
  }
  return sent;
}

std::vector<FfmpegSegment> CutSegments(const std::vector<int64_t>& starts, int count,
                                       size_t max_terms) {
  std::vector<FfmpegSegment> segments;
  const size_t total = starts.size();
  const size_t parts = static_cast<size_t>(std::max(1, count));
  for (size_t i = 0; i < parts; ++i) {
    // Each end is computed as the next first, so no picture is lost or doubled: 10 starts in 4
    // parts cut at 0, 2, 5, 7, 10.
    const size_t first = total * i / parts, end = total * (i + 1) / parts;
    // With more parts than starts some come out empty, as the first of 3 parts for 2 starts.
    if (first == end) continue;
    const size_t terms = StartTickTerms(starts, first, end - first);
    // Rounds up: 900 terms with a limit of 400 make 3 pieces.
    const size_t pieces =
        std::max<size_t>(1, (terms + max_terms - 1) / std::max<size_t>(max_terms, 1));
    for (size_t k = 0; k < pieces; ++k) {
      const size_t a = first + (end - first) * k / pieces,
                   b = first + (end - first) * (k + 1) / pieces;
      if (a < b) segments.push_back({a, b});
    }
  }
  return segments;
}

void EncodeWithFfmpegSegments(const RenderPlan& plan, const DrawFunction& draw,
                              const VideoSettings& settings, const std::string& ffmpeg,
                              const std::string& path) {
  const SentPictures sent = PicturesToSend(plan);
  if (sent.starts.empty()) throw CommandError("no frames to encode");
  // The join's list is read a line at a time: a name that breaks a line could not stand in it,
  // and one ffmpeg writes that video (its start times all on one command line).
  const bool listable = path.find_first_of("\r\n") == std::string::npos;
  const int processes = SegmentCount(sent.starts.size(), plan.threads);
  const std::vector<FfmpegSegment> segments =
      listable ? CutSegments(sent.starts, processes, kMaxStartTerms)
               : std::vector<FfmpegSegment>{{0, sent.starts.size()}};
  std::optional<RepeatedTicks> last;
  // A single start here means a picture of one tick, which needs no added length.
  if (sent.starts.size() > 1) {
    last = RepeatedTicks{static_cast<int64_t>(sent.starts.size()), sent.starts.back(), sent.end};
  }
  SegmentRun run(plan, draw, settings, ffmpeg);
  if (segments.size() == 1) {
    run.Run(sent, segments, {path}, last, 1);
    return;
  }
  Scratch scratch;
  std::vector<std::string> outputs;
  std::vector<int64_t> bounds;
  for (size_t i = 0; i < segments.size(); ++i) {
    // Registered before any ffmpeg creates the file, so a run that fails halfway has its parts
    // removed too.
    outputs.push_back(scratch.Add(Absolute(path + ".part" + std::to_string(i + 1))));
    bounds.push_back(sent.starts[segments[i].first]);
  }
  // One bound more than there are files: segments starting at 0 and 120 in a movie ending at 300
  // give 0, 120, 300.
  bounds.push_back(sent.end);
  run.Run(sent, segments, outputs, last, processes);

  const std::string& list = scratch.Add(path + ".parts");
  WriteText(list, ConcatList(outputs, bounds, plan.Format()));
  std::unique_ptr<platform::ChildProcess> join =
      StartFfmpeg(JoinCommand(ffmpeg, settings, list, path, last));
  // The join reads its input from the listed files, so nothing is sent down its pipe.
  join->CloseInput();
  const bool joined = join->Wait().Success();
  // Checked before the result, so a stop counts as an interruption even if the join succeeded.
  if (platform::StopSignal() != 0) throw Interrupted();
  if (!joined) {
    throw FfmpegFailure(
        *join, "ffmpeg failed joining the " + std::to_string(segments.size()) + " segments");
  }
}

}  // namespace glyphreel::cli
