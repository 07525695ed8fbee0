// Builds without libavcodec and libavformat write every GIF through an ffmpeg program.
#include "encoding/gif_encoder.h"

#include "errors/command_errors.h"

namespace glyphreel::cli {

bool HasInProcessGif() { return false; }

void WriteGifInProcess(const RenderPlan&, const DrawFunction&, const GifPalette&,
                       const std::string&) {
  throw CommandError("this build writes GIFs only through an ffmpeg program");
}

}  // namespace glyphreel::cli
