#pragma once
// The clip the 2.5 host holds for one Glyphreel(...) script call: the host-free movie clip in the
// host's IClip. It only translates; the movie clip decides.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clip/movie_clip.h"
#include "host/avisynth.h"

namespace glyphreel {

// Frame 0 of `tileset`, kept with the host's own frame reference (released when the last holder
// goes). A frame the host did not give is a view without pixels.
TilesetPixels KeepFrameZero(const PClip& tileset, IScriptEnvironment* env);

}  // namespace glyphreel

class Glyphreel : public IClip {
 public:
  explicit Glyphreel(std::unique_ptr<const glyphreel::MovieClip> movie);

  // Keeps frame 0 of `tileset`, reads the palette at `palette_path` and decodes `movie_bytes`;
  // the tileset reference is released when construction ends, whether it succeeds or raises.
  // Every refusal goes through env->ThrowError; the environment is not kept.
  Glyphreel(std::vector<uint8_t> movie_bytes, PClip tileset, std::string palette_path,
            int glyph_width, int glyph_height, IScriptEnvironment* env);
  ~Glyphreel() override = default;

  PVideoFrame GLYPHREEL_STDCALL GetFrame(int n, IScriptEnvironment* env) override;
  bool GLYPHREEL_STDCALL GetParity(int n) override;
  void GLYPHREEL_STDCALL GetAudio(void* buf, int64_t start, int64_t count,
                                  IScriptEnvironment* env) override;
  void GLYPHREEL_STDCALL SetCacheHints(int cachehints, int frame_range) override;
  const VideoInfo& GLYPHREEL_STDCALL GetVideoInfo() override;

 private:
  void SetVideoInfo();

  VideoInfo vi_;
  std::unique_ptr<const glyphreel::MovieClip> movie_;
};
