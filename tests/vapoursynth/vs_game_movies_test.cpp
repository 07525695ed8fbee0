// The game's own movies with the game's own files: every frame the VapourSynth face gives, asked
// for by eight threads at once in a shuffled order, equal to the AviSynth face's frame. Under the
// sanitizers, whose slowness asks for a lighter load, a shuffled sixty of each movie's frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sanitized_build.h"
#include "vs_session.h"

namespace glyphreel::vstest {
namespace {

const std::string kGame = GLYPHREEL_DFDATA;

class VsGameMovies : public VsSession {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kGame + "/data/initial_movies")) {
      GTEST_SKIP() << "no game folder at " << kGame;
    }
    VsSession::SetUp();
  }
};

TEST_F(VsGameMovies, EveryFrameAskedByEightThreadsEqualsTheAviSynthFaces) {
  const std::string font = kGame + "/data/art/curses_640x300.bmp";
  for (const char* name : {"bay12games", "dwarf_fortress", "toadyone"}) {
    const std::string movie = kGame + "/data/initial_movies/" + name + ".cmv";
    for (const bool own_font : {false, true}) {
      SCOPED_TRACE(std::string(name) + (own_font ? " with curses_640x300.bmp" : ""));
      vscore::Arguments arguments;
      arguments.Data("source", movie).Data("dfdir", kGame);
      plugintest::Arguments avs_arguments = {movie.c_str(), {"DFdir", kGame.c_str()}};
      if (own_font) {
        arguments.Data("tileset", font);
        avs_arguments.push_back({"tileset", font.c_str()});
      }
      vscore::CallResult vs = Source(std::move(arguments));
      ASSERT_EQ(vs.error, "");
      ExpectSameClip(Glyphreel(avs_arguments).AsClip(), vs.clip, 8,
                     reliability::kSanitized ? 60 : -1);
    }
  }
}

}  // namespace
}  // namespace glyphreel::vstest
