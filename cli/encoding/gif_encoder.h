#pragma once
// GIFs written inside this process in one pass, where the pictures' palette is known beforehand
// (gif_palette.h): the pictures are cut into contiguous segments whose frames are mapped onto
// that palette and compressed side by side with libavcodec's GIF encoder, and written in order
// by libavformat's GIF muxer. The result shows the same frames for the same times in the same
// colours as the two passes through an ffmpeg program, which remain for pictures of more colours
// and for builds without the libraries.
#include <string>

#include "encoding/gif_palette.h"
#include "plan/render_plan.h"

namespace glyphreel::cli {

// Whether this build, and the libraries it runs with, can write a GIF itself.
bool HasInProcessGif();

// Writes the planned pictures as a GIF at `path`, every pixel one of the palette's colours:
// through `path`.partial, which takes the name only when complete and is removed
// otherwise. A picture that repeats the one before it lengthens that one's delay. Throws
// CommandError (a colour outside `colours` included), Interrupted on a stop.
void WriteGifInProcess(const RenderPlan& plan, const DrawFunction& draw, const GifPalette& palette,
                       const std::string& path);

}  // namespace glyphreel::cli
