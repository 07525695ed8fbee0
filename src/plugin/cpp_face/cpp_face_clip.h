#pragma once
// The clip the 2.5 host holds for one Glyphreel(...) script call: the host-free movie clip in the
// host's IClip. It only translates; the movie clip decides.
#include <cstdint>
#include <memory>

#include "clip/movie_clip.h"
#include "host/avisynth.h"

namespace glyphreel {

class CppFaceClip : public IClip {
 public:
  explicit CppFaceClip(std::unique_ptr<const MovieClip> movie);
  ~CppFaceClip() override = default;

  PVideoFrame GLYPHREEL_STDCALL GetFrame(int n, IScriptEnvironment* env) override;
  bool GLYPHREEL_STDCALL GetParity(int n) override;
  void GLYPHREEL_STDCALL GetAudio(void* buf, int64_t start, int64_t count,
                                  IScriptEnvironment* env) override;
  void GLYPHREEL_STDCALL SetCacheHints(int cachehints, int frame_range) override;
  const VideoInfo& GLYPHREEL_STDCALL GetVideoInfo() override;

 private:
  VideoInfo vi_;
  std::unique_ptr<const MovieClip> movie_;
};

}  // namespace glyphreel
