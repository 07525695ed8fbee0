#pragma once
// A clip of one picture shown on every frame, made from pixel bytes: what scripts and tests use
// for tilesets and inputs, and what ImageSource returns.
#include <cstdint>
#include <vector>

#include "host/avisynth.h"

namespace minihost {

// `rows_top_first` holds the picture with its top row first, each row width × bytes-per-pixel
// bytes with no padding: B,G,R for RGB24, B,G,R,A for RGB32, Y0,U,Y1,V for YUY2. The frame stores
// it as the host does (RGB bottom-up, YUY2 top-down). Raises AvisynthError through `env` for any
// other pixel type, a size that does not match, or fewer than one frame. No audio.
PClip MakeStillClip(IScriptEnvironment* env, int pixel_type, int width, int height,
                    const std::vector<uint8_t>& rows_top_first, int num_frames = 1,
                    unsigned fps_numerator = 24, unsigned fps_denominator = 1);

}  // namespace minihost
