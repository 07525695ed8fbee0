#pragma once
// The clip the host holds for one Glyphreel(...) script call. Construction does all the work
// (tileset frame 0, palette, the whole movie decoded into the frame store, the clip properties);
// afterwards the clip never changes, so every operation only reads it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clip/cell_renderer.h"
#include "host/avisynth.h"

class Glyphreel : public IClip {
 public:
  // Keeps frame 0 of `tileset`, reads the palette at `palette_path`, decodes `movie_bytes`, and
  // releases the movie bytes, the tileset reference and the path when construction ends, whether
  // it succeeds or raises. Every refusal goes through env->ThrowError; the environment is not
  // kept.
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
  void CheckTilesetFrame(const VideoInfo& tileset_info, IScriptEnvironment* env) const;
  void CheckPictureSize(int32_t columns, int32_t rows, IScriptEnvironment* env) const;
  void TakeMovie(std::vector<uint8_t>& movie_bytes, IScriptEnvironment* env);
  void SetClipProperties(int32_t delay);

  // Members are destroyed in reverse order: the renderer's tiles, the palette, the attribute
  // plane, the glyph plane, and the tileset frame last.
  VideoInfo vi_;
  PVideoFrame tileset_frame_;
  bool is_cmv_;
  int32_t columns_;
  int32_t rows_;
  int32_t glyph_width_;
  int32_t glyph_height_;
  int32_t bytes_per_pixel_;
  int32_t cells_per_frame_;
  std::vector<uint8_t> glyphs_;
  std::vector<uint8_t> attributes_;
  std::vector<uint32_t> palette_;
  std::optional<glyphreel::CellRenderer> renderer_;
};
