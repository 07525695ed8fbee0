// The game's own movies with the game's font and colours; skipped when the game folder is absent.
#include <filesystem>

#include "command_fixture.h"

namespace glyphreel::cli {
namespace {

// Runs the command on movies from the game folder and compares its frame digests with those of
// ReferenceClip, which renders the same movie from the same folder, so no expected digests are
// stored here. The PNG test checks only that its file exists; how it looks is left to a person.
const char* const kMovies[] = {"bay12games.cmv", "dwarf_fortress.cmv", "toadyone.cmv"};

class GameMovies : public ::testing::Test {
 protected:
  void SetUp() override {
    // This one file stands for the whole folder: if it exists but a movie is missing, the tests
    // run and fail instead of skipping.
    if (!std::filesystem::exists(std::string(GLYPHREEL_DFDATA) + "/data/init/init.txt")) {
      GTEST_SKIP() << "no game folder at " << GLYPHREEL_DFDATA;
    }
  }
  static std::string Movie(const char* name) {
    return std::string(GLYPHREEL_DFDATA) + "/data/initial_movies/" + name;
  }
};

TEST_F(GameMovies, DigestsMatchThePluginsFrames) {
  for (const char* name : kMovies) {
    SCOPED_TRACE(name);
    const CommandResult result = RunGlyphreel(
        {"render", Movie(name), "--dfdir", GLYPHREEL_DFDATA, "--framemd5", "--frames", "0-19"});
    EXPECT_SUCCESS(result);
    ReferenceClip clip(Movie(name), GLYPHREEL_DFDATA);
    for (int n = 0; n < 20; ++n) {
      // The space after the number and the closing newline make the match exact: frame 1 cannot
      // match the line of frame 11.
      EXPECT_NE(result.out.find("frame " + std::to_string(n) + " " + Md5Of(clip.Frame(n)) + "\n"),
                std::string::npos)
          << n;
    }
    const CommandResult info = RunGlyphreel({"info", Movie(name)});
    EXPECT_SUCCESS(info);
    EXPECT_NE(info.out.find("frames    " + std::to_string(clip.vi().num_frames) + "\n"),
              std::string::npos);
  }
}

// A frame to look at: the game's text must read on its coloured background.
TEST_F(GameMovies, WritesAFrameForAPersonToLookAt) {
  // %03d takes the movie's frame number, not a count of files written, so frame 150 alone gives
  // -150.png.
  const std::string pattern = std::string(GLYPHREEL_TEST_OUTPUT) + "/cli-dwarf_fortress-%03d.png";
  EXPECT_SUCCESS(RunGlyphreel({"render", Movie("dwarf_fortress.cmv"), "--dfdir", GLYPHREEL_DFDATA,
                               "--frames", "150", "-y", "-o", pattern}));
  EXPECT_TRUE(Exists(std::string(GLYPHREEL_TEST_OUTPUT) + "/cli-dwarf_fortress-150.png"));
}

}  // namespace
}  // namespace glyphreel::cli
