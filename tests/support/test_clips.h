#pragma once
// Small clips for tests that need a clip of given properties, or a broken one: the properties of
// a one-frame picture, a base that answers everything but frames, and a clip that claims a larger
// picture than the frames it passes on (a broken filter upstream).
#include "host/avisynth.h"

namespace glyphreel::testclips {

// One frame at 24 frames a second, no audio.
inline VideoInfo PictureInfo(int width, int height, int pixel_type = VideoInfo::CS_BGR32) {
  VideoInfo vi{};
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = 24;
  vi.fps_denominator = 1;
  vi.num_frames = 1;
  vi.pixel_type = pixel_type;
  return vi;
}

// Fixed properties, progressive, silent; derived clips give the frames.
class PropertiesClip : public IClip {
 public:
  explicit PropertiesClip(const VideoInfo& vi) : vi_(vi) {}
  bool GLYPHREEL_STDCALL GetParity(int) override { return false; }
  void GLYPHREEL_STDCALL GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
  void GLYPHREEL_STDCALL SetCacheHints(int, int) override {}
  const VideoInfo& GLYPHREEL_STDCALL GetVideoInfo() override { return vi_; }

 protected:
  VideoInfo vi_;
};

// Passes on the frames of `inner` while claiming a picture of width x height.
class OverstatedClip final : public PropertiesClip {
 public:
  OverstatedClip(const PClip& inner, int width, int height)
      : PropertiesClip(inner->GetVideoInfo()), inner_(inner) {
    vi_.width = width;
    vi_.height = height;
  }
  PVideoFrame GLYPHREEL_STDCALL GetFrame(int n, IScriptEnvironment* env) override {
    return inner_->GetFrame(n, env);
  }

 private:
  PClip inner_;
};

}  // namespace glyphreel::testclips
