/*
 * Turns a frame's size and pixel type into pitches, plane offsets and a buffer size in bytes.
 * ComputeLayout first refuses formats and sizes it cannot lay out, then works in 64-bit numbers
 * and narrows them to int at the end. It fills a local FrameLayout and copies it out only on
 * success, so an error leaves the caller's as it was.
 */
#include "minihost/frame_layout.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace minihost {
namespace {

// Integer division drops the remainder: 65 with multiple 64 gives 128 / 64 * 64 = 128, while 64
// stays 64. n must not be negative.
int64_t RoundUp(int64_t n, int64_t multiple) { return (n + multiple - 1) / multiple * multiple; }

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

std::string Describe(const char* what, const VideoInfo& vi) {
  return std::string("NewVideoFrame: ") + what + " (" + std::to_string(vi.width) + "x" +
         std::to_string(vi.height) + ", pixel type " + std::to_string(vi.pixel_type) + ")";
}

}  // namespace

std::string ComputeLayout(const VideoInfo& vi, int align, int extra_pitch, FrameLayout* out) {
  const int bits = vi.BitsPerPixel();
  if (bits == 0) {
    return Describe("this host makes frames of RGB24, RGB32, YUY2, YV12 and I420 only", vi);
  }
  if (vi.width <= 0 || vi.height <= 0) return Describe("a frame needs a positive size", vi);
  const bool planar = vi.IsPlanar();
  if ((vi.IsYUY2() || planar) && vi.width % 2 != 0) {
    return Describe("this pixel type needs an even width", vi);
  }
  if (planar && vi.height % 2 != 0) return Describe("this pixel type needs an even height", vi);
  if (extra_pitch < 0) return Describe("the extra pitch must not be negative", vi);

  // The sign of align is ignored; widening comes first because INT_MIN has no positive int
  // counterpart.
  const int64_t requested = std::llabs(static_cast<long long>(align));
  if (requested > kMaximumAlignment) return Describe("the alignment is larger than 4096", vi);
  const int64_t multiple = requested > kMinimumAlignment ? requested : kMinimumAlignment;

  FrameLayout layout;
  layout.pixel_type = vi.pixel_type;
  // Pitches may follow a multiple that is no power of two, but aligned operator new cannot: align
  // 100 gives a 2560-byte row a pitch of 2600 in a buffer aligned to 64.
  layout.alignment =
      IsPowerOfTwo(static_cast<int>(multiple)) ? static_cast<int>(multiple) : kMinimumAlignment;
  const int64_t row_size = planar ? vi.width : static_cast<int64_t>(vi.width) * (bits / 8);
  const int64_t pitch = RoundUp(row_size, multiple) + extra_pitch;
  int64_t size = pitch * vi.height;
  int64_t row_size_uv = 0, height_uv = 0, pitch_uv = 0, offset_u = 0, offset_v = 0;
  if (planar) {
    row_size_uv = row_size / 2;
    height_uv = vi.height / 2;
    pitch_uv = RoundUp(row_size_uv, multiple) + extra_pitch;
    // The extra pitch can leave a plane's end off the boundary, hence the rounding: YV12 at 64x2
    // with 1 extra byte has pitch 65 and size 130, so V starts at 192, U at 320, and the buffer
    // ends at 385.
    const int64_t first = RoundUp(size, multiple);
    const int64_t second = RoundUp(first + pitch_uv * height_uv, multiple);
    // YV12 keeps V before U in memory, I420 U before V.
    const bool v_first = (vi.pixel_type & VideoInfo::CS_YV12) == VideoInfo::CS_YV12;
    offset_v = v_first ? first : second;
    offset_u = v_first ? second : first;
    size = second + pitch_uv * height_uv;
  }
  if (pitch > INT_MAX || size > INT_MAX) return Describe("the frame is too large", vi);

  layout.row_size = static_cast<int>(row_size);
  layout.height = vi.height;
  layout.pitch = static_cast<int>(pitch);
  layout.row_size_uv = static_cast<int>(row_size_uv);
  layout.height_uv = static_cast<int>(height_uv);
  layout.pitch_uv = static_cast<int>(pitch_uv);
  layout.offset_u = static_cast<int>(offset_u);
  layout.offset_v = static_cast<int>(offset_v);
  layout.data_size = static_cast<int>(size);
  *out = layout;
  return std::string();
}

}  // namespace minihost
