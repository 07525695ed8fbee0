#pragma once
// What the two AviSynth faces tell their hosts alike, each in its own interface's types: the
// movie clip's facts as the host's video information, the arguments of the ImageSource call that
// loads a tileset image, and which of the script's clips the host's ConvertToRGB32 is asked for.
#include "clip/movie_clip.h"

namespace glyphreel {

// `Info` is the 2.5 VideoInfo or the C AVS_VideoInfo, whose fields share their names; the codes
// are the interface's own for RGB32 and 16-bit integer samples.
template <typename Info>
void SetVideoInfo(const ClipProperties& p, int rgb32, int int16_samples, Info& vi) {
  vi.width = p.width;
  vi.height = p.height;
  vi.fps_numerator = p.fps_numerator;
  vi.fps_denominator = p.fps_denominator;
  vi.num_frames = p.num_frames;
  vi.pixel_type = rgb32;
  vi.audio_samples_per_second = p.audio_samples_per_second;
  vi.sample_type = int16_samples;
  vi.num_audio_samples = p.num_audio_samples;
  vi.nchannels = p.audio_channels;
  vi.image_type = 0;
}

// ImageSource(path, end=0, pixel_type="RGB32"): the image's one frame, as RGB32.
inline constexpr int kImageSourceArgCount = 3;
inline const char* const kImageSourceArgNames[kImageSourceArgCount] = {nullptr, "end",
                                                                       "pixel_type"};
inline constexpr int kImageSourceEnd = 0;
inline constexpr char kImageSourcePixelType[] = "RGB32";

// RGB of any kind but RGB32 (24-bit, or the deeper kinds of newer hosts); a clip that is not RGB
// is left for the creation to refuse.
inline bool NeedsRgb32Conversion(int pixel_type) {
  return (pixel_type & kPixelTypeRgbFlag) != 0 && pixel_type != kPixelTypeRgb32;
}

}  // namespace glyphreel
