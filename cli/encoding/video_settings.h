#pragma once
// How a video is encoded, decided once and used alike by the built-in encoder and by an ffmpeg
// program: the codec, the chroma layout, the enlargement that keeps one-pixel colours exact
// under 4:2:0, the quality and the encoded size.
#include <cstdint>
#include <optional>
#include <string>

#include "output/output_target.h"

namespace glyphreel::cli {

struct VideoSettings {
  VideoContainer container = VideoContainer::kMp4;
  bool full_chroma = false;  // 4:4:4; else 4:2:0
  int enlarge = 1;           // each pixel becomes enlarge x enlarge pixels
  int width = 0;             // the picture as drawn
  int height = 0;
  int scaled_width = 0;  // enlarged, or resized to --width
  int scaled_height = 0;
  bool smooth = false;    // resized smaller, by averaging; else pixels are repeated
  int encoded_width = 0;  // scaled, then padded to even sides with black
  int encoded_height = 0;
  int crf = 16;
  int64_t bit_rate = 0;  // bits a second, aimed at instead of the quality (for --max-size)
  // x264 at "veryfast" encodes our pictures 2.5 times as fast as at "medium", in files some 15 %
  // larger at the same quality setting.
  const char* preset = "veryfast";

  const char* Codec() const;        // "libx264", "libvpx-vp9"; GIFs are the palette pass's
  const char* PixelFormat() const;  // "yuv420p" or "yuv444p"
  const char* Muxer() const;        // FFmpeg's name of the container: "mp4", "matroska", ...
};

// The largest picture we enlarge: what phones, televisions and hardware decoders take for
// H.264 and VP9 (4096 x 2304).
inline constexpr int kMaxEnlargedWidth = 4096;
inline constexpr int kMaxEnlargedHeight = 2304;

// MP4 and WebM are 4:2:0, which every player decodes; a picture whose pixels are not yet even
// blocks (--scale 1, 3, ...) is enlarged twice where that stays within the largest picture, so
// every 2 x 2 block that shares one colour sample holds one pixel of the clip. MKV, and any
// container with `exact`, keeps 4:4:4 at the picture's own size. `scale` is the picture's
// enlargement so far; `quality` runs from kMinQuality to kMaxQuality. `to_width` resizes the
// picture to that width instead (rounded up to even), its height in proportion (even too).
VideoSettings ChooseVideoSettings(VideoContainer container, int width, int height, int scale,
                                  int quality, bool exact,
                                  std::optional<int> to_width = std::nullopt);

// The most memory a render with the built-in encoder takes, as stated in the README: 192 MiB
// for the program, its libraries, its drawing and the packets that wait to be written (at most
// 80 MiB); what a clip of the movie holds (`clip_bytes`, the memory `glyphreel info` reports);
// and 80 encoded pictures for each of the `encoders` at work at once (SegmentCount): x264 keeps
// some 64 of its look-ahead, references and threads' pictures (measured at 1280 x 600), the rest
// is the heap's slack. Only the encoders grow with the processors; nothing grows with the
// movie's length.
uint64_t RenderMemoryBound(const VideoSettings& settings, int encoders, uint64_t clip_bytes);

}  // namespace glyphreel::cli
