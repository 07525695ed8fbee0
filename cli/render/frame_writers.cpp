#include "render/frame_writers.h"

#include <algorithm>
#include <cinttypes>
#include <filesystem>
#include <memory>
#include <system_error>

#include "encoding/builtin_encoder.h"
#include "encoding/ffmpeg_command.h"
#include "encoding/ffmpeg_process.h"
#include "encoding/ffmpeg_segments.h"
#include "errors/command_errors.h"
#include "files/file_name.h"
#include "files/output_check.h"
#include "image/png_encoder.h"
#include "output/md5.h"
#include "pipeline/ordered_pipeline.h"
#include "platform/platform.h"
#include "terminal/progress_bar.h"

namespace glyphreel::cli {
namespace {

// Encodes at a bit rate after the first, at most; and never below this many bits a second.
constexpr int kMaxSizeRounds = 3;
constexpr int64_t kLowestBitRate = 20000;

bool StopRequested() { return platform::StopSignal() != 0; }

// Two results per thread keep every thread busy while the writer takes one; large frames are
// held to a memory budget that a 32-bit process can afford.
int ResultsInFlight(int threads, size_t frame_bytes) {
  const size_t budget = sizeof(void*) == 4 ? size_t{256} << 20 : size_t{1} << 30;
  const size_t affordable = frame_bytes > 0 ? budget / frame_bytes : budget;
  return static_cast<int>(std::clamp<size_t>(affordable, 2, 2 * static_cast<size_t>(threads)));
}

// Draws every planned frame on the worker threads, `finish` turning the picture into what the
// writer wants, and hands the results to `write` in order. `done`, when given, is how far the
// pass has come after each frame.
void Run(const RenderPlan& plan, const DrawFunction& draw, const char* label,
         const std::function<void(PipelineJob&)>& finish,
         const std::function<void(int64_t frame, const PipelineJob&)>& write,
         const std::vector<int64_t>* done = nullptr) {
  ProgressPass progress(plan.progress, label);
  const size_t frame_bytes = plan.geometry.OutputBytes();
  RunOrderedPipeline(
      static_cast<int64_t>(plan.frames.size()), plan.threads,
      ResultsInFlight(plan.threads, frame_bytes),
      [&](PipelineJob& job) {
        job.data.resize(frame_bytes);
        draw(plan.frames[static_cast<size_t>(job.job)], job.data.data());
        if (finish) finish(job);
      },
      [&](const PipelineJob& job) {
        write(plan.frames[static_cast<size_t>(job.job)], job);
        progress.Update(done ? (*done)[static_cast<size_t>(job.job)] : job.job + 1);
      },
      StopRequested);
  progress.Finish();
}

void WriteOrFail(std::FILE* out, const void* data, size_t size, const char* what) {
  if (size > 0 && std::fwrite(data, 1, size, out) != size) {
    throw CommandError(std::string("cannot write ") + what + ": " + SystemReason());
  }
}

// Removes a file when a run fails or is interrupted, unless told that it is complete.
class RemoveUnlessKept {
 public:
  explicit RemoveUnlessKept(std::string path) : path_(std::move(path)) {}
  ~RemoveUnlessKept() {
    if (!kept_) files::RemoveFile(path_);
  }
  void Keep() { kept_ = true; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool kept_ = false;
};

// Feeds the frames of one run to one ffmpeg, each picture once, and reports ffmpeg's own
// failure with its words. `seen` is shown each picture, in order, once it is sent.
void EncodeWithFfmpeg(const RenderPlan& plan, const DrawFunction& draw, const char* label,
                      const std::vector<std::string>& command,
                      const std::function<void(size_t, const PipelineJob&)>& seen = nullptr,
                      const std::vector<int64_t>* done = nullptr) {
  std::unique_ptr<platform::ChildProcess> ffmpeg = StartFfmpeg(command, true);
  const auto failure = [&](const std::string& what) { return FfmpegFailure(*ffmpeg, what); };
  try {
    Run(
        plan, draw, label, nullptr,
        [&](int64_t, const PipelineJob& job) {
          if (!ffmpeg->Write(job.data.data(), job.data.size())) {
            if (StopRequested()) throw Interrupted();
            throw failure("ffmpeg stopped reading frames");
          }
          if (seen) seen(static_cast<size_t>(job.job), job);
        },
        done);
  } catch (const Interrupted&) {
    ffmpeg->Terminate();
    ffmpeg->Wait();
    throw;
  }
  ffmpeg->CloseInput();
  if (!ffmpeg->Wait().Success()) {
    if (StopRequested()) throw Interrupted();
    throw failure("ffmpeg failed");
  }
}

// Filter graphs longer than this go to ffmpeg in a file: some thousand start-time terms, a
// third of what a Windows command line holds (32767 characters).
constexpr size_t kMaxFilterOnCommandLine = 12000;

// The GIF in two runs of `ffmpeg`. The palette's run sees every picture once and finds those
// that look like the one before them (twin glyphs, say): the second run is sent only the others,
// each once with its start tick, so that the GIF has exactly the frames and delays of the one
// written in one pass, the last lasting to the end.
void WriteGifWithFfmpeg(const RenderPlan& plan, const DrawFunction& draw,
                        const VideoSettings& settings, const std::string& ffmpeg,
                        const std::string& output) {
  const RawVideoFormat format = plan.Format();
  RemoveUnlessKept palette(output + ".palette.png");
  RenderPlan shown = plan;  // what the second run is sent, each once
  shown.frames.clear();
  shown.ticks.clear();
  std::vector<int64_t> starts, done;
  std::vector<uint8_t> before;
  EncodeWithFfmpeg(plan, draw, "colours",
                   GifPaletteCommand(ffmpeg, settings, format, palette.path()),
                   [&](size_t i, const PipelineJob& job) {
                     if (i > 0 && job.data == before) return;
                     shown.frames.push_back(plan.frames[i]);
                     starts.push_back(plan.StartTick(i));
                     done.push_back(static_cast<int64_t>(i) + 1);
                     before = job.data;
                   });
  // A single planned picture goes as a single frame, as in one pass.
  std::optional<GifTiming> timing;
  if (plan.ticks.size() > 1) {
    timing = GifTiming{StartTicksExpression(starts), static_cast<int64_t>(starts.size()),
                       starts.back(), plan.end_tick};
  }
  const std::string filter = GifEncodeFilter(settings, format, timing);
  RemoveUnlessKept script(output + ".filter");
  const bool long_filter = filter.size() > kMaxFilterOnCommandLine;
  if (long_filter) WriteText(script.path(), filter);
  EncodeWithFfmpeg(shown, draw, "gif",
                   GifEncodeCommand(ffmpeg, settings, format, palette.path(), output, timing,
                                    long_filter ? script.path() : std::string()),
                   nullptr, &done);
}

void MoveIntoPlace(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::rename(files::PathOfName(from), files::PathOfName(to), error);
  if (error) throw CommandError("cannot rename '" + from + "' to '" + to + "': " + error.message());
}

}  // namespace

void WritePngSequence(const RenderPlan& plan, const DrawFunction& draw,
                      const FramePattern& pattern) {
  std::vector<std::string> written;
  const int width = plan.geometry.OutputWidth();
  const int height = plan.geometry.OutputHeight();
  try {
    Run(
        plan, draw, "png",
        [&](PipelineJob& job) {
          SwapRedAndBlue(job.data.data(), job.data.size() / 4);
          job.data = EncodePng(job.data.data(), width, height);
        },
        [&](int64_t frame, const PipelineJob& job) {
          const std::string name = pattern.FileName(frame);
          std::FILE* file = files::OpenFile(name, "wb");
          if (!file) throw CommandError("cannot write '" + name + "': " + SystemReason());
          written.push_back(name);
          const bool complete =
              std::fwrite(job.data.data(), 1, job.data.size(), file) == job.data.size();
          const std::string reason = complete ? std::string() : SystemReason();
          if (std::fclose(file) != 0 || !complete) {
            throw CommandError("cannot write '" + name +
                               "': " + (complete ? SystemReason() : reason));
          }
        });
  } catch (...) {
    for (const std::string& name : written) files::RemoveFile(name);
    throw;
  }
}

void WriteRawFrames(const RenderPlan& plan, const DrawFunction& draw, std::FILE* out) {
  Run(plan, draw, "raw", nullptr, [&](int64_t, const PipelineJob& job) {
    WriteOrFail(out, job.data.data(), job.data.size(), "the frames to standard output");
  });
  if (std::fflush(out) != 0) {
    throw CommandError("cannot write the frames to standard output: " + SystemReason());
  }
}

void WriteVideo(const RenderPlan& plan, const DrawFunction& draw, const VideoSettings& settings,
                const std::string& path, const std::string& ffmpeg, uint64_t max_bytes) {
  if (plan.frames.empty()) throw CommandError("no frames to encode");
  // ffmpeg writes beside the target and the result takes the target's name only when complete,
  // so a failed run neither leaves half a video nor destroys an earlier one.
  RemoveUnlessKept partial(path + ".partial");
  if (settings.container == VideoContainer::kGif) {
    WriteGifWithFfmpeg(plan, draw, settings, ffmpeg, partial.path());
  } else {
    // Over --max-size, the video is encoded again at the bit rate that fits, and again a little
    // lower should that encoder overshoot.
    VideoSettings attempt = settings;
    const double seconds =
        static_cast<double>(plan.ticks.empty() ? static_cast<int64_t>(plan.frames.size())
                                               : plan.end_tick) *
        plan.fps_denominator / plan.fps_numerator;
    for (int round = 0;; ++round) {
      if (ffmpeg.empty()) {
        EncodeBuiltIn(plan, draw, attempt, partial.path());
      } else {
        EncodeWithFfmpegSegments(plan, draw, attempt, ffmpeg, partial.path());
      }
      if (max_bytes == 0) break;
      std::error_code error;
      const uintmax_t size = std::filesystem::file_size(files::PathOfName(partial.path()), error);
      if (error) throw CommandError("cannot read the size of '" + partial.path() + "'");
      if (size <= max_bytes) break;
      if (round == kMaxSizeRounds) {
        throw CommandError("the video is " + std::to_string(size) + " bytes even at " +
                           std::to_string(attempt.bit_rate / 1000) + " kbit/s, over --max-size " +
                           std::to_string(max_bytes) +
                           ": lower --width or --fps, or render a shorter span");
      }
      const double aim =
          attempt.bit_rate > 0
              ? static_cast<double>(attempt.bit_rate) * static_cast<double>(max_bytes) / size * 0.95
              : static_cast<double>(max_bytes) * 8 * 0.92 / std::max(seconds, 0.01);
      attempt.bit_rate = std::max<int64_t>(static_cast<int64_t>(aim), kLowestBitRate);
    }
  }
  MoveIntoPlace(partial.path(), path);
  partial.Keep();
}

std::string FrameMd5Header(const VideoInfo& p) {
  char text[512];
  std::snprintf(text, sizeof text,
                "width %d\nheight %d\nfps %u/%u\nframes %d\npixel_type 0x%08x\naudio_rate %d\n"
                "audio_samples %" PRId64 "\nchannels %d\nsample_type %d\n",
                p.width, p.height, p.fps_numerator, p.fps_denominator, p.num_frames,
                static_cast<unsigned>(p.pixel_type), p.audio_samples_per_second,
                p.num_audio_samples, p.nchannels, p.sample_type);
  return text;
}

void WriteFrameMd5(const RenderPlan& plan, const DrawFunction& draw, const VideoInfo& properties,
                   std::FILE* out) {
  const std::string header = FrameMd5Header(properties);
  WriteOrFail(out, header.data(), header.size(), "the digests");
  Run(
      plan, draw, "md5",
      [](PipelineJob& job) { job.text = Md5Hex(job.data.data(), job.data.size()); },
      [&](int64_t frame, const PipelineJob& job) {
        const std::string line = "frame " + std::to_string(frame) + " " + job.text + "\n";
        WriteOrFail(out, line.data(), line.size(), "the digests");
      });
  if (std::fflush(out) != 0) throw CommandError("cannot write the digests: " + SystemReason());
}

}  // namespace glyphreel::cli
