#pragma once
// What a movie clip needs to be built in a test, without any host: a palette file in a folder of
// its own, a tileset sheet made from a picture, and frames drawn into pictures guarded against
// writes past their rows.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clip/movie_clip.h"
#include "reference_drawing.h"

namespace glyphreel::cliptest {

// A fresh folder under the system's temporary directory, removed with its files at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a colors.txt that gives these 16 colours (0x00RRGGBB) and returns its path.
std::string WritePaletteFile(const std::filesystem::path& folder,
                             const std::vector<uint32_t>& palette);

// The picture as an RGB32 tileset of its own size, whose frame 0 holds its rows where they lie.
TilesetSheet SheetOf(const Picture& sheet);

// The clip over `movie` with the picture as its tileset.
std::unique_ptr<const MovieClip> MakeClip(std::vector<uint8_t> movie, const Picture& sheet,
                                          const std::string& palette_path);

// Frame n drawn into a picture whose rows are `padding` bytes longer than the clip's, with
// sentinels after each row and around the whole; fails the test if a sentinel changed. Returns
// the picture with tight rows.
Picture DrawnFrame(const MovieClip& clip, int n, int padding = 0);

}  // namespace glyphreel::cliptest
