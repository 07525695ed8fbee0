#pragma once
// The writers behind -o and --framemd5. Each draws the chosen frames through the ordered
// pipeline and writes them in order; a failed or interrupted run removes what it wrote.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "encoding/video_settings.h"
#include "host/avisynth.h"
#include "output/output_target.h"
#include "plan/render_plan.h"

namespace glyphreel::cli {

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
void WriteFrameMd5(const RenderPlan& plan, const DrawFunction& draw, const VideoInfo& properties,
                   std::FILE* out);
// The clip's properties as the host reports them, in --framemd5's header.
std::string FrameMd5Header(const VideoInfo& properties);

}  // namespace glyphreel::cli
