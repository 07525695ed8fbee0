// Builds without libavcodec: videos go through an ffmpeg program only.
#include "encoding/builtin_encoder.h"

#include "errors/command_errors.h"

namespace glyphreel::cli {

bool HasBuiltInEncoder() { return false; }

void EncodeBuiltIn(const RenderPlan&, const DrawFunction&, const VideoSettings&,
                   const std::string&) {
  throw CommandError("this build has no built-in encoder: give --ffmpeg PROGRAM");
}

}  // namespace glyphreel::cli
