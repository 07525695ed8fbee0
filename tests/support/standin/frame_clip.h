#pragma once
// A clip that holds frames given to it (any pixel type), e.g. a tileset for the movie clip.
#include <cstdint>
#include <vector>

#include "host/avisynth.h"
#include "support/standin/script_environment.h"

namespace glyphreel::standin {

class FrameClip : public IClip {
 public:
  FrameClip(const VideoInfo& vi, std::vector<PVideoFrame> frames);

  // Frame n, the nearest one for a number outside the clip.
  PVideoFrame GLYPHREEL_STDCALL GetFrame(int n, IScriptEnvironment* env) override;
  bool GLYPHREEL_STDCALL GetParity(int n) override;
  void GLYPHREEL_STDCALL GetAudio(void* buf, int64_t start, int64_t count,
                                  IScriptEnvironment* env) override;
  void GLYPHREEL_STDCALL SetCacheHints(int cachehints, int frame_range) override;
  const VideoInfo& GLYPHREEL_STDCALL GetVideoInfo() override;

  const PVideoFrame& frame(int n) const { return frames_[static_cast<size_t>(n)]; }
  int frames_given() const { return frames_given_; }

 private:
  VideoInfo vi_;
  std::vector<PVideoFrame> frames_;
  int frames_given_ = 0;
};

// Video-only clip properties for a picture of the given size and pixel type, one frame.
VideoInfo PictureInfo(int width, int height, int pixel_type = VideoInfo::CS_BGR32);

// A one-frame clip whose frame 0 holds `rows` (row size x height bytes, memory order). The
// environment makes and owns the frame, so it must outlive the clip.
PClip MakePictureClip(ScriptEnvironment& env, const VideoInfo& vi,
                      const std::vector<uint8_t>& rows);

}  // namespace glyphreel::standin
