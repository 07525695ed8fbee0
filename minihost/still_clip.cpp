/*
 * Makes a clip out of a single picture held in memory. MakeStillClip checks the format, the timing
 * and the byte count before it asks the environment for a frame, copies the rows in, and gives the
 * frame to a StillClip. That clip answers every frame number with the same frame, so nothing is
 * drawn or copied later.
 */
#include "minihost/still_clip.h"

#include <cstddef>
#include <cstring>

#include "minihost/host_clip.h"

namespace minihost {
namespace {

class StillClip final : public HostClip {
 public:
  StillClip(const VideoInfo& vi, const PVideoFrame& frame) : HostClip(vi), frame_(frame) {}
  // The one frame, shared with the clip, as frames from a host's cache are: not writable.
  PVideoFrame GLYPHREEL_STDCALL GetFrame(int, IScriptEnvironment*) override { return frame_; }

 private:
  PVideoFrame frame_;
};

}  // namespace

PClip MakeStillClip(IScriptEnvironment* env, int pixel_type, int width, int height,
                    const std::vector<uint8_t>& rows_top_first, int num_frames,
                    unsigned fps_numerator, unsigned fps_denominator) {
  if (pixel_type != VideoInfo::CS_BGR24 && pixel_type != VideoInfo::CS_BGR32 &&
      pixel_type != VideoInfo::CS_YUY2) {
    env->ThrowError("MakeStillClip: pixel type %d is not RGB24, RGB32 or YUY2", pixel_type);
  }
  if (num_frames < 1 || fps_numerator == 0 || fps_denominator == 0) {
    env->ThrowError("MakeStillClip: a clip needs at least one frame and a frame rate");
  }
  VideoInfo vi{};
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = fps_numerator;
  vi.fps_denominator = fps_denominator;
  vi.num_frames = num_frames;
  vi.pixel_type = pixel_type;
  // The sizes are tested first, so the product is formed only from positive ones. Rows come
  // without padding: 4x2 in RGB24 needs 12 * 2 = 24 bytes.
  if (width <= 0 || height <= 0 ||
      rows_top_first.size() != static_cast<size_t>(vi.RowSize()) * static_cast<size_t>(height)) {
    env->ThrowError("MakeStillClip: %zu bytes do not make a %dx%d picture of %d bytes a pixel",
                    rows_top_first.size(), width, height, vi.BitsPerPixel() / 8);
  }
  PVideoFrame frame = env->NewVideoFrame(vi);
  // Taken while this is the sole reference to the frame, before the clip shares it.
  uint8_t* dst = frame->GetWritePtr();
  const size_t row = static_cast<size_t>(vi.RowSize());
  for (int y = 0; y < height; ++y) {
    // RGB frames are stored bottom row first: with height 3, frame row 0 takes picture row 2. YUY2
    // keeps the picture's order.
    const int picture_row = vi.IsRGB() ? height - 1 - y : y;
    // Copied row by row because the frame's pitch may be larger than the row.
    std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * frame->GetPitch(),
                rows_top_first.data() + row * static_cast<size_t>(picture_row), row);
  }
  return new StillClip(vi, frame);
}

}  // namespace minihost
