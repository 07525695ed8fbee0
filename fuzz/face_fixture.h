#pragma once
// The folder the face fuzz targets call the plug-in in: a game folder, a tileset image, a
// palette and the movie file (rewritten for every input), under /dev/shm when there is one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "argument_bytes.h"
#include "fuzz_check.h"
#include "fuzz_movie_limits.h"
#include "scratch_folder.h"
#include "test_files.h"

namespace glyphreel::fuzz {

class FaceFolder {
 public:
  FaceFolder() : root_(MakeTempFolder("glyphreel-face-fuzz")) {
    RemoveAtExit(root_);
    plugintest::WriteGameFolder(Path("game"), "[FULLFONT:font.png]\n", "font.png", 2, 3);
    plugintest::WritePng(Path("sheet.png"), plugintest::GlyphSheet(2, 3), false);
    plugintest::WriteText(Path("colors.txt"), plugintest::ColorsText(plugintest::TestPalette()));
    plugintest::WriteText(Path("short.txt"), "[BLACK_R:0]");
  }
  FaceFolder(const FaceFolder&) = delete;
  FaceFolder& operator=(const FaceFolder&) = delete;

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string movie() const { return Path("movie.cmv"); }

  // What a text argument may name: the movie, each fixture file, the game folder, a missing
  // file, a folder that is no game folder, a file of another extension.
  std::vector<std::string> Paths() const {
    return {movie(),
            Path("game"),
            Path("sheet.png"),
            Path("colors.txt"),
            Path("short.txt"),
            Path("absent.cmv"),
            root_,
            Path("game/data/init/init.txt")};
  }

  // The call an input spells with the face's argument `names`, its movie written; none for a
  // movie the targets leave out (fuzz_movie_limits.h).
  std::optional<FuzzCall> TakeCall(const uint8_t* data, size_t size,
                                   const std::vector<std::string>& names) const {
    FuzzCall call = ReadFuzzCall(data, size, names, Paths());
    if (CouldMakeHugeCmv(call.movie, call.movie_size)) return std::nullopt;
    WriteBytes(movie(), call.movie, call.movie_size);
    return call;
  }

 private:
  std::string root_;
};

}  // namespace glyphreel::fuzz
