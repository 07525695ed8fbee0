// The game's own movies with the game's own files, as a player would call Glyphreel. Frame 0 of
// each is written as a PNG under the test output for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host_with_plugin.h"
#include "movie/decoder.h"
#include "movie_writer.h"

namespace glyphreel::plugintest {
namespace {

namespace fs = std::filesystem;

const std::string kGame = GLYPHREEL_DFDATA;
const char* const kMovies[] = {"bay12games", "dwarf_fortress", "toadyone"};

class GameMovies : public PluginSession {
 protected:
  void SetUp() override {
    if (!fs::exists(kGame + "/data/initial_movies")) {
      GTEST_SKIP() << "no game folder at " << kGame;
    }
    PluginSession::SetUp();
  }

  // Draws frame 0 and the middle frame into `png`-frameN.png, and checks what can be checked
  // without a person: the size, full opacity, and a picture of more than a colour or two.
  void Draw(const std::string& movie, const Arguments& args, int glyph_width, int glyph_height,
            const std::string& png) {
    SCOPED_TRACE(movie);
    AVSValue result;
    ASSERT_NO_THROW(result = Glyphreel(args));
    const PClip clip = result.AsClip();
    const VideoInfo& vi = clip->GetVideoInfo();

    const moviewriter::Bytes bytes = ReadBytes(movie);
    const DecodedMovie decoded = DecodeMovie(bytes.data(), bytes.size());
    EXPECT_EQ(vi.width, decoded.columns * glyph_width);
    EXPECT_EQ(vi.height, decoded.rows * glyph_height);
    EXPECT_EQ(vi.num_frames, decoded.frame_count);

    // Frame 0 is often all but blank; the middle of a movie shows its text.
    for (const int n : {0, vi.num_frames / 2}) {
      SCOPED_TRACE("frame " + std::to_string(n));
      const PVideoFrame frame = clip->GetFrame(n, &env_);
      std::set<uint32_t> colours;
      for (int y = 0; y < vi.height; ++y) {
        for (int x = 0; x < vi.width; ++x) {
          const Rgba p = PixelAt(frame, vi.height, x, y);
          ASSERT_EQ(p.a, 255);
          colours.insert(uint32_t(p.r) << 16 | p.g << 8 | p.b);
        }
      }
      if (n > 0) {
        EXPECT_GT(colours.size(), 2u);
      }
      WriteFramePng(
          std::string(GLYPHREEL_TEST_OUTPUT) + "/" + png + "-frame" + std::to_string(n) + ".png",
          frame, vi.width, vi.height);
    }
  }

  static moviewriter::Bytes ReadBytes(const std::string& path) {
    moviewriter::Bytes bytes(fs::file_size(path));
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return bytes;
  }
};

TEST_F(GameMovies, DrawnWithTheGamesFont) {
  // init.txt names curses_800x600.bmp: 160 x 192, glyphs of 10 x 12.
  for (const char* name : kMovies) {
    const std::string movie = kGame + "/data/initial_movies/" + name + ".cmv";
    Draw(movie, {movie.c_str(), {"DFdir", kGame.c_str()}}, 10, 12, std::string("plugin-") + name);
  }
}

TEST_F(GameMovies, DrawnWithAnotherTilesetOfTheGame) {
  const std::string movie = kGame + "/data/initial_movies/dwarf_fortress.cmv";
  const std::string font = kGame + "/data/art/curses_640x300.bmp";  // 128 x 192: 8 x 12
  Draw(movie, {movie.c_str(), {"DFdir", kGame.c_str()}, {"tileset", font.c_str()}}, 8, 12,
       "plugin-dwarf_fortress-640x300");
}

TEST_F(GameMovies, DrawnWithAPaletteGivenByPath) {
  const std::string movie = kGame + "/data/initial_movies/toadyone.cmv";
  const std::string colors = kGame + "/data/init/colors.txt";
  Draw(movie, {movie.c_str(), {"DFdir", kGame.c_str()}, {"colors", colors.c_str()}}, 10, 12,
       "plugin-toadyone-colors");
}

}  // namespace
}  // namespace glyphreel::plugintest
