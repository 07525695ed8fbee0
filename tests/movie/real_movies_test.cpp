// The movies that come with the game, read from the game folder when it is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "movie_test_support.h"

namespace glyphreel {
namespace {

// What one shipped movie is known to hold. The test joins file to the folder path and compares the
// other two with the decoded header and frame count.
struct GameMovie {
  const char* file;
  int32_t frames;
  int32_t delay;
};

// Lets a failure name the movie; without it GoogleTest would print the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const GameMovie& m) { return out << m.file; }

class GameMovieTest : public testing::TestWithParam<GameMovie> {};

TEST_P(GameMovieTest, DecodesToWholeFrames) {
  const std::string path =
      std::string(GLYPHREEL_DFDATA) + "/data/initial_movies/" + GetParam().file;
  std::ifstream file(path, std::ios::binary);
  // A machine without the game skips instead of failing.
  if (!file) GTEST_SKIP() << "no game movie at " << path;
  const moviewriter::Bytes bytes{std::istreambuf_iterator<char>(file), {}};

  const DecodedMovie movie = movietest::Decode(bytes);
  EXPECT_TRUE(movie.is_cmv);
  EXPECT_EQ(movie.columns, 80);
  EXPECT_EQ(movie.rows, 25);
  EXPECT_EQ(movie.cells_per_frame, 2000);
  EXPECT_EQ(movie.delay, GetParam().delay);
  EXPECT_EQ(movie.frame_count, GetParam().frames);
  // A partly filled last frame would break this equality: 110 frames need exactly 220000 cells.
  EXPECT_EQ(movie.glyphs.size(), size_t{2000} * static_cast<size_t>(movie.frame_count));
  EXPECT_EQ(movie.attributes.size(), movie.glyphs.size());
  // Real screens show text: some cells are not blank, and not all in one colour.
  EXPECT_NE(std::count(movie.glyphs.begin(), movie.glyphs.end(), 0),
            std::ptrdiff_t(movie.glyphs.size()));
  EXPECT_NE(std::count(movie.attributes.begin(), movie.attributes.end(), movie.attributes[0]),
            std::ptrdiff_t(movie.attributes.size()));
}

// The empty first argument leaves the suite name without a prefix, so the names made by the
// function below must be unique.
INSTANTIATE_TEST_SUITE_P(, GameMovieTest,
                         testing::Values(GameMovie{"bay12games.cmv", 110, 2},
                                         GameMovie{"dwarf_fortress.cmv", 200, 9},
                                         GameMovie{"toadyone.cmv", 115, 3}),
                         [](const testing::TestParamInfo<GameMovie>& info) {
                           std::string name = info.param.file;
                           // GoogleTest accepts only letters, digits and underscores here, so the
                           // name is cut before its dot.
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace glyphreel
