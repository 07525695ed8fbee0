/*
 * Settles a video's chroma, sizes and quality, and bounds the memory its encoding takes.
 * ChooseVideoSettings works from the drawn size to the scaled size to the encoded size, each from
 * the one before. RenderMemoryBound reads the encoded size and the chroma, so it needs settings
 * that are already filled in.
 */
#include "video_settings.h"

#include <algorithm>

namespace glyphreel::cli {

const char* VideoSettings::Codec() const {
  return container == VideoContainer::kWebm ? "libvpx-vp9" : "libx264";
}

const char* VideoSettings::Muxer() const {
  switch (container) {
    case VideoContainer::kMp4:
      return "mp4";
    case VideoContainer::kMkv:
      return "matroska";
    case VideoContainer::kWebm:
      return "webm";
    case VideoContainer::kGif:
      break;
  }
  return "gif";
}

const char* VideoSettings::PixelFormat() const { return full_chroma ? "yuv444p" : "yuv420p"; }

VideoSettings ChooseVideoSettings(VideoContainer container, int width, int height, int scale,
                                  int quality, bool exact, std::optional<int> to_width) {
  VideoSettings settings;
  settings.container = container;
  settings.width = width;
  settings.height = height;
  settings.full_chroma = exact || container == VideoContainer::kMkv;
  if (to_width) {
    settings.scaled_width = *to_width + *to_width % 2;
    // Adding width / 2 rounds to the nearest: 1280 x 601 at width 640 gives (384640 + 640) / 1280
    // = 301, which becomes 302 below.
    const int64_t scaled_height =
        (int64_t{height} * settings.scaled_width + width / 2) / std::max(width, 1);
    settings.scaled_height = static_cast<int>(std::max<int64_t>(2, scaled_height));
    settings.scaled_height += settings.scaled_height % 2;
    settings.smooth = settings.scaled_width < width;
  } else {
    // An even scale already makes even blocks. At scale 1, 1280 x 600 doubles to 2560 x 1200; a
    // width above 2048 is not doubled.
    if (!settings.full_chroma && container != VideoContainer::kGif && scale % 2 != 0 &&
        2 * int64_t{width} <= kMaxEnlargedWidth && 2 * int64_t{height} <= kMaxEnlargedHeight) {
      settings.enlarge = 2;
    }
    settings.scaled_width = width * settings.enlarge;
    settings.scaled_height = height * settings.enlarge;
  }
  settings.encoded_width = settings.scaled_width;
  settings.encoded_height = settings.scaled_height;
  settings.encoded_width += settings.encoded_width % 2;
  settings.encoded_height += settings.encoded_height % 2;
  // Each step of quality is about a fifth more bits; 8 is the settings long used by default.
  settings.crf = container == VideoContainer::kWebm ? 48 - 3 * quality : 36 - 5 * quality / 2;
  return settings;
}

uint64_t RenderMemoryBound(const VideoSettings& settings, int encoders, uint64_t clip_bytes) {
  constexpr uint64_t kBaseBytes = uint64_t{192} << 20;
  constexpr uint64_t kPicturesPerEncoder = 80;
  const uint64_t samples = uint64_t(settings.encoded_width) * uint64_t(settings.encoded_height);
  // One byte a sample: 4:2:0 adds two quarter-size chroma planes, so 2560 x 1200 takes 4,608,000
  // bytes, and 80 such pictures 368,640,000 for each encoder.
  const uint64_t picture = settings.full_chroma ? 3 * samples : samples * 3 / 2;
  return kBaseBytes + clip_bytes + uint64_t(std::max(encoders, 1)) * kPicturesPerEncoder * picture;
}

}  // namespace glyphreel::cli
