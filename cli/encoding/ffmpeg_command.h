#pragma once
// The ffmpeg command lines for our raw frames: the input options that describe them, and the
// encoder settings of each container. Argument vectors only; nothing here runs anything.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoding/video_settings.h"
#include "output_target.h"

namespace glyphreel::cli {

struct RawVideoFormat {
  int width = 0;
  int height = 0;
  unsigned fps_numerator = 0;
  unsigned fps_denominator = 1;
};

// -f rawvideo -pix_fmt bgra -video_size WxH -framerate NUM/DEN -i -
std::vector<std::string> RawInputArguments(const RawVideoFormat& format);
std::string JoinArguments(const std::vector<std::string>& arguments);

// When the pipe carries every tick of the rate, repeats included: ffmpeg drops each frame equal
// to the one before it, so that the one before lasts the longer, and the last of the `pictures`
// pictures, which starts at tick `last_start` (> 0), lasts to tick `end`.
struct RepeatedTicks {
  int64_t pictures = 2;
  int64_t last_start = 1;
  int64_t end = 2;
};

// `ffmpeg` reads the frames on its standard input and writes `output`.
std::vector<std::string> EncodeCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                       const RawVideoFormat& format, const std::string& output,
                                       const std::optional<RepeatedTicks>& repeats);

// A GIF takes two runs: the first finds the colours of all frames and writes them as a palette
// image, the second maps every frame onto exactly those colours without dithering, so the
// game's colours stay exact.
std::vector<std::string> GifPaletteCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                           const RawVideoFormat& format,
                                           const std::string& palette);
std::vector<std::string> GifEncodeCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                          const RawVideoFormat& format, const std::string& palette,
                                          const std::string& output,
                                          const std::optional<RepeatedTicks>& repeats);

}  // namespace glyphreel::cli
