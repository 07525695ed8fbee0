// ColorKeyMask: makes the pixels near one colour transparent. Per pixel, when every component
// is within its tolerance of the key's, the alpha byte becomes 0; all else stays as it was.
#include <cstddef>

#include "image/pixel_rows.h"
#include "minihost/filters/host_filters.h"
#include "minihost/host_clip.h"

namespace minihost {
namespace {

class ColorKeyMask final : public FilterClip {
 public:
  ColorKeyMask(const PClip& child, int colour, int tol_b, int tol_g, int tol_r)
      : FilterClip(child, child->GetVideoInfo()), key_(colour, tol_b, tol_g, tol_r) {}

  PVideoFrame GLYPHREEL_STDCALL GetFrame(int n, IScriptEnvironment* env) override {
    PVideoFrame src = child_->GetFrame(n, env);
    const int row_size = vi_.RowSize();
    // A broken filter upstream may hand over less than its clip claims: never read past it.
    if (!src || src->GetRowSize() < row_size || src->GetHeight() < vi_.height) {
      env->ThrowError("ColorKeyMask: the source frame is smaller than its clip (%dx%d)", vi_.width,
                      vi_.height);
    }
    PVideoFrame dst = env->NewVideoFrame(vi_);
    const uint8_t* s = src->GetReadPtr();
    uint8_t* d = dst->GetWritePtr();
    for (int y = 0; y < vi_.height; ++y) {
      const uint8_t* in = s + static_cast<std::ptrdiff_t>(y) * src->GetPitch();
      uint8_t* out = d + static_cast<std::ptrdiff_t>(y) * dst->GetPitch();
      glyphreel::KeyColourRow(in, out, vi_.width, key_);
    }
    return dst;
  }

 private:
  glyphreel::ColourKey key_;
};

}  // namespace

AVSValue GLYPHREEL_CDECL CreateColorKeyMask(AVSValue args, void*, IScriptEnvironment* env) {
  PClip child = args[0].AsClip();
  if (!child) env->ThrowError("ColorKeyMask: the clip is missing");
  if (child->GetVideoInfo().pixel_type != VideoInfo::CS_BGR32) {
    env->ThrowError("ColorKeyMask: requires RGB32, RGB64 or Planar RGBA input");
  }
  // Bits 24-31 of the colour and all but the low 8 bits of each tolerance are ignored; green and
  // red take blue's tolerance unless given.
  const int tol_b = args[2].AsInt(glyphreel::kDefaultKeyTolerance);
  const int tol_g = args[3].AsInt(tol_b);
  const int tol_r = args[4].AsInt(tol_b);
  return new ColorKeyMask(child, args[1].AsInt(), tol_b, tol_g, tol_r);
}

}  // namespace minihost
