#pragma once
// Videos encoded inside this process with libavcodec and libavformat: no pipe, each picture
// stamped with its own start time, and a long render cut into contiguous segments that encode
// side by side, each from a key frame, joined into one file without re-encoding.
#include <string>

#include "encoding/video_settings.h"
#include "plan/render_plan.h"

namespace glyphreel::cli {

// Whether this build has the built-in encoder (Windows builds have only the ffmpeg program).
bool HasBuiltInEncoder();

// Encodes the planned pictures into the file `path` (MP4, MKV or WebM), removing nothing: the
// caller owns the file. Throws CommandError with the library's reason, Interrupted on a stop.
void EncodeBuiltIn(const RenderPlan& plan, const DrawFunction& draw, const VideoSettings& settings,
                   const std::string& path);

}  // namespace glyphreel::cli
