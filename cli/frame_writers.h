#pragma once
// The writers behind -o and --framemd5. Each draws the chosen frames through the ordered
// pipeline and writes them in order; a failed or interrupted run removes what it wrote.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "encoding/video_settings.h"
#include "output_target.h"
#include "render_plan.h"

namespace glyphreel::cli {

// The clip properties --framemd5 reports.
struct ClipProperties {
  int width = 0;
  int height = 0;
  unsigned fps_numerator = 0;
  unsigned fps_denominator = 1;
  int num_frames = 0;
  int pixel_type = 0;
  int audio_samples_per_second = 0;
  int64_t num_audio_samples = 0;
  int nchannels = 0;
  int sample_type = 0;
};

// One PNG per frame, named by `pattern` with the clip's frame number.
void WritePngSequence(const RenderPlan& plan, const DrawFunction& draw,
                      const FramePattern& pattern);

// Raw BGRA frames, rows top first, on `out` (standard output).
void WriteRawFrames(const RenderPlan& plan, const DrawFunction& draw, std::FILE* out);

// A video encoded by the program `ffmpeg` (looked up on PATH, or a path) or, when `ffmpeg` is
// empty, by the built-in encoder (GIFs always by the program). The file appears under `path` only
// when encoding succeeded. A video (not a GIF) over `max_bytes` (when not 0) is encoded again at
// the bit rate that keeps it under.
void WriteVideo(const RenderPlan& plan, const DrawFunction& draw, const VideoSettings& settings,
                const std::string& path, const std::string& ffmpeg, uint64_t max_bytes = 0);

// The property lines, then "frame K MD5" for every planned frame.
void WriteFrameMd5(const RenderPlan& plan, const DrawFunction& draw,
                   const ClipProperties& properties, std::FILE* out);
std::string FrameMd5Header(const ClipProperties& properties);

}  // namespace glyphreel::cli
