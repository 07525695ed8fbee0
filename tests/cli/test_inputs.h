#pragma once
// Small inputs for the end-to-end tests, and the clip's own frames to hold the command's output
// against: the plug-in loaded into our host in this process, asked for frames directly.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/avisynth.h"
#include "minihost/script_environment.h"
#include "movie_writer.h"

namespace glyphreel::cli {

using Bytes = std::vector<uint8_t>;

// 16 distinct colours, and a palette file of them in the game's tag form.
extern const uint32_t kTestPalette[16];
void WritePaletteFile(const std::string& path);

// A 64 x 64 tileset: 4 x 4-pixel glyphs, each its own pattern of white on magenta.
void WriteTilesetPng(const std::string& path);

// `count` frames of `columns` x `rows` cells with glyphs and colours that change from cell to
// cell and frame to frame, bright foregrounds included.
std::vector<moviewriter::Frame> TestFrames(int columns, int rows, int count);

// A picture decoded from a PNG file, RGBA rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  Bytes rgba;
};
Picture ReadPng(const std::string& path);

// The plug-in's clip for a movie drawn with a tileset image and a palette file, made the way the
// command makes it.
class ReferenceClip {
 public:
  ReferenceClip(const std::string& movie, const std::string& tileset, const std::string& colors);
  // Glyphreel(movie, DFdir=game_folder): the game's own font and colours.
  ReferenceClip(const std::string& movie, const std::string& game_folder);
  ~ReferenceClip();
  const VideoInfo& vi() const { return clip_->GetVideoInfo(); }
  // Frame n as BGRA rows from the top, no padding.
  Bytes Frame(int n);

 private:
  std::unique_ptr<minihost::ScriptEnvironment> env_;
  PClip clip_;
};

}  // namespace glyphreel::cli
