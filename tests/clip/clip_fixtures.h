#pragma once
// What a movie clip needs to be built in a test: a palette file in a folder of its own, and a
// tileset clip of the host stand-in made from a picture.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/avisynth.h"
#include "reference_drawing.h"
#include "support/standin/script_environment.h"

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

// A one-frame RGB32 clip holding the picture's rows.
PClip TilesetClip(standin::ScriptEnvironment& env, const Picture& sheet);

// The picture of a frame from the host stand-in, with tight rows.
Picture PictureOf(const PVideoFrame& frame);

}  // namespace glyphreel::cliptest
