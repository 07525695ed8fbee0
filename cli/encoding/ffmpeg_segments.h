#pragma once
// Videos through an ffmpeg program on every core: the pictures cut into contiguous segments, as
// the built-in encoder cuts them, each sent once with its start tick to an ffmpeg of its own
// that encodes it from a key frame with the same settings, and the segments joined by one more
// ffmpeg without encoding again. A short render keeps one ffmpeg, writing the video itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "encoding/video_settings.h"
#include "plan/render_plan.h"

namespace glyphreel::cli {

// What goes down the pipes: each planned picture once, with the tick it starts at. A single
// picture that lasts more than a tick is sent again at its last tick, so that its length can be
// told from a start after 0.
struct SentPictures {
  std::vector<size_t> pictures;  // into plan.frames
  std::vector<int64_t> starts;   // increasing ticks
  int64_t end = 0;               // where the last one ends
};
SentPictures PicturesToSend(const RenderPlan& plan);

// A contiguous run [first, end) of the sent pictures, encoded by one ffmpeg.
struct FfmpegSegment {
  size_t first = 0;
  size_t end = 0;
};

// `count` segments of about equal length, each cut again into equal parts where its start
// times would take more than `max_terms` terms (StartTickTerms), so that no command line grows
// past what Windows passes (32767 characters).
std::vector<FfmpegSegment> CutSegments(const std::vector<int64_t>& starts, int count,
                                       size_t max_terms);

// Encodes the planned pictures with the program `ffmpeg` into `path` (MP4, MKV or WebM), on
// SegmentCount(pictures, plan.threads) programs at once. Throws CommandError naming the ffmpeg
// that failed, Interrupted on a stop; every program has ended and every segment file is gone
// when it returns or throws. The caller owns `path`.
void EncodeWithFfmpegSegments(const RenderPlan& plan, const DrawFunction& draw,
                              const VideoSettings& settings, const std::string& ffmpeg,
                              const std::string& path);

// Writes `text` as the whole of the file at `path` (an ffmpeg list or filter script); throws
// CommandError.
void WriteText(const std::string& path, const std::string& text);

}  // namespace glyphreel::cli
