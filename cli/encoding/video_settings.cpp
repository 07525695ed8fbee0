#include "video_settings.h"

namespace glyphreel::cli {

const char* VideoSettings::Codec() const {
  return container == VideoContainer::kWebm ? "libvpx-vp9" : "libx264";
}

const char* VideoSettings::PixelFormat() const { return full_chroma ? "yuv444p" : "yuv420p"; }

VideoSettings ChooseVideoSettings(VideoContainer container, int width, int height, int scale,
                                  int quality, bool exact) {
  VideoSettings settings;
  settings.container = container;
  settings.width = width;
  settings.height = height;
  settings.full_chroma = exact || container == VideoContainer::kMkv;
  if (!settings.full_chroma && container != VideoContainer::kGif && scale % 2 != 0 &&
      2 * int64_t{width} <= kMaxEnlargedWidth && 2 * int64_t{height} <= kMaxEnlargedHeight) {
    settings.enlarge = 2;
  }
  settings.encoded_width = width * settings.enlarge;
  settings.encoded_height = height * settings.enlarge;
  settings.encoded_width += settings.encoded_width % 2;
  settings.encoded_height += settings.encoded_height % 2;
  // Each step of quality is about a fifth more bits; 8 is the settings long used by default.
  settings.crf = container == VideoContainer::kWebm ? 48 - 3 * quality : 36 - 5 * quality / 2;
  return settings;
}

}  // namespace glyphreel::cli
