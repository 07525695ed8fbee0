// ConvertToRGB32: RGB32 passes as the same clip; RGB24 gains an alpha of 255; YUY2 is converted
// with the Rec.601 limited-range matrix (the host's default). The other arguments are accepted
// and ignored.
#include <algorithm>

#include <cstddef>

#include "image/pixel_rows.h"
#include "minihost/filters/host_filters.h"
#include "minihost/host_clip.h"

namespace minihost {
namespace {

uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// One pixel from Y, U, V in 8.8 fixed point; writes B, G, R, A.
void Rec601(int y, int u, int v, uint8_t* out) {
  const int c = 298 * (y - 16);
  const int d = u - 128;
  const int e = v - 128;
  out[0] = Clamp8((c + 516 * d + 128) >> 8);
  out[1] = Clamp8((c - 100 * d - 208 * e + 128) >> 8);
  out[2] = Clamp8((c + 409 * e + 128) >> 8);
  out[3] = 255;
}

void Yuy2Row(const uint8_t* in, uint8_t* out, int width) {
  for (int x = 0; x + 1 < width; x += 2) {
    const uint8_t* q = in + 2 * x;  // Y0 U Y1 V
    Rec601(q[0], q[1], q[3], out + 4 * x);
    Rec601(q[2], q[1], q[3], out + 4 * x + 4);
  }
}

using RowConversion = void (*)(const uint8_t* in, uint8_t* out, int width);

class ToRgb32 final : public FilterClip {
 public:
  // `top_first`: the source's rows run top first in memory (YUY2), unlike RGB's.
  ToRgb32(const PClip& child, RowConversion convert, bool top_first)
      : FilterClip(child, AsRgb32(child->GetVideoInfo())), convert_(convert), flip_(top_first) {}

  PVideoFrame GLYPHREEL_STDCALL GetFrame(int n, IScriptEnvironment* env) override {
    PVideoFrame src = child_->GetFrame(n, env);
    PVideoFrame dst = env->NewVideoFrame(vi_);
    const uint8_t* s = src->GetReadPtr();
    uint8_t* d = dst->GetWritePtr();
    for (int y = 0; y < vi_.height; ++y) {
      const int from = flip_ ? vi_.height - 1 - y : y;
      convert_(s + static_cast<std::ptrdiff_t>(from) * src->GetPitch(),
               d + static_cast<std::ptrdiff_t>(y) * dst->GetPitch(), vi_.width);
    }
    return dst;
  }

 private:
  static VideoInfo AsRgb32(VideoInfo vi) {
    vi.pixel_type = VideoInfo::CS_BGR32;
    return vi;
  }

  RowConversion convert_;
  bool flip_;
};

}  // namespace

AVSValue GLYPHREEL_CDECL CreateConvertToRGB32(AVSValue args, void*, IScriptEnvironment* env) {
  PClip child = args[0].AsClip();
  if (!child) env->ThrowError("ConvertToRGB32: the clip is missing");
  switch (child->GetVideoInfo().pixel_type) {
    case VideoInfo::CS_BGR32:
      return child;
    case VideoInfo::CS_BGR24:
      return new ToRgb32(child, glyphreel::Bgr24ToBgra32Row, false);
    case VideoInfo::CS_YUY2:
      return new ToRgb32(child, Yuy2Row, true);
    default:
      // Thrown here rather than through env->ThrowError, which compilers cannot see never returns.
      throw AvisynthError(
          env->SaveString("ConvertToRGB32: this host converts RGB24, RGB32 and YUY2 clips only"));
  }
}

}  // namespace minihost
