// The game's own movies, font and palette: frames exactly as the formula draws them, the same
// frames from several threads at once as from one, and frame 0 of each movie written as a PNG
// for a person to look at. Skipped where the game folder is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "clip_fixtures.h"
#include "core_fixtures.h"
#include "gamefiles/palette.h"
#include "image_files.h"
#include "movie/decoder.h"

namespace glyphreel::cliptest {
namespace {

const std::string kGame = GLYPHREEL_DFDATA;
const std::string kPalettePath = kGame + "/data/init/colors.txt";

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

uint64_t Fingerprint(const Picture& picture) {
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (uint8_t byte : picture.bytes) hash = (hash ^ byte) * 1099511628211u;
  return hash;
}

class ClipRealMovieTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    movie_path_ = kGame + "/data/initial_movies/" + GetParam() + ".cmv";
    if (!std::filesystem::exists(movie_path_) || !std::filesystem::exists(kPalettePath)) {
      GTEST_SKIP() << "no game folder at " << kGame;
    }
    movie_bytes_ = ReadFile(movie_path_);
  }

  // The movie drawn with one of the game's fonts; the font's 16th is the glyph size.
  struct Drawn {
    std::unique_ptr<const MovieClip> clip;
    Picture font;
    int glyph_width, glyph_height;
  };
  Drawn Draw(const std::string& font_name) {
    Drawn drawn;
    drawn.font = LoadKeyedImage(kGame + "/data/art/" + font_name);
    EXPECT_GT(drawn.font.width, 0) << "could not read " << font_name;
    drawn.glyph_width = drawn.font.width / 16;
    drawn.glyph_height = drawn.font.height / 16;
    drawn.clip = MakeClip(movie_bytes_, drawn.font, kPalettePath);
    return drawn;
  }

  std::string movie_path_;
  std::vector<uint8_t> movie_bytes_;
};

TEST_P(ClipRealMovieTest, FramesAreExactlyTheFormulasWithEveryFont) {
  const DecodedMovie movie = DecodeMovie(movie_bytes_.data(), movie_bytes_.size());
  ASSERT_GT(movie.frame_count, 0);
  const std::vector<uint32_t> palette = LoadPalette(kPalettePath);
  const size_t cells = static_cast<size_t>(movie.cells_per_frame);
  // Every frame with the first font; the first, middle and last with the others.
  std::vector<int> every_frame(static_cast<size_t>(movie.frame_count));
  for (int n = 0; n < movie.frame_count; ++n) every_frame[static_cast<size_t>(n)] = n;
  const std::vector<int> some_frames = {0, movie.frame_count / 2, movie.frame_count - 1};
  for (const char* font : {"curses_640x300.bmp", "curses_800x600.bmp", "curses_square_16x16.bmp"}) {
    const Drawn drawn = Draw(font);
    const bool first_font = font == std::string("curses_640x300.bmp");
    for (int n : first_font ? every_frame : some_frames) {
      SCOPED_TRACE(std::string(font) + ", frame " + std::to_string(n));
      const auto from = static_cast<std::ptrdiff_t>(n * cells);
      const Cells frame{movie.columns,
                        movie.rows,
                        {movie.glyphs.begin() + from, movie.glyphs.begin() + from + cells},
                        {movie.attributes.begin() + from, movie.attributes.begin() + from + cells}};
      const Picture expected =
          ReferenceDrawing(drawn.font, drawn.glyph_width, drawn.glyph_height, palette, frame);
      EXPECT_EQ(FirstDifference(DrawnFrame(*drawn.clip, n), expected), "");
    }
  }
}

TEST_P(ClipRealMovieTest, ThreadsDrawingAtOnceGetTheFramesOneThreadGets) {
  const Drawn drawn = Draw("curses_640x300.bmp");
  const int frames = drawn.clip->properties().num_frames;
  ASSERT_GT(frames, 0);
  // Up to 40 frames spread over the movie, each thread asking for them in its own order.
  std::vector<int> sample;
  for (int i = 0; i < std::min(frames, 40); ++i)
    sample.push_back(i * frames / std::min(frames, 40));
  std::vector<uint64_t> alone;
  for (int n : sample) alone.push_back(Fingerprint(DrawnFrame(*drawn.clip, n, 12)));

  constexpr int kThreads = 4;
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<size_t> order(sample.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(t)));
      for (size_t i : order) {
        // Writes past the rows fail the test inside the drawing.
        if (Fingerprint(DrawnFrame(*drawn.clip, sample[i], 12)) != alone[i]) ++differing;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(differing.load(), 0) << "frames that differ from the one-thread drawing";
}

// The frames in order drawn over the picture that shows the one before, and then after random
// seeks and steps (back, ahead, in place, past either end), with every font: each picture is
// exactly the frame drawn whole into a fresh picture.
TEST_P(ClipRealMovieTest, FramesDrawnOverTheShownOneAreTheWholeDrawings) {
  for (const char* font : {"curses_640x300.bmp", "curses_800x600.bmp", "curses_square_16x16.bmp"}) {
    const Drawn drawn = Draw(font);
    const ClipProperties& p = drawn.clip->properties();
    ASSERT_GT(p.num_frames, 0);
    std::vector<int> order(static_cast<size_t>(p.num_frames));
    for (int n = 0; n < p.num_frames; ++n) order[static_cast<size_t>(n)] = n;
    std::mt19937 random(20270104);
    for (int i = 0; i < 300; ++i) {
      const int step = static_cast<int>(random() % 8);
      const int last = order.back();
      order.push_back(step == 0   ? static_cast<int>(random() % p.num_frames)
                      : step == 1 ? last
                      : step == 2 ? last - 1
                      : step == 3 ? (i % 2 == 0 ? -3 : p.num_frames + 5)
                                  : last + 1);
    }
    std::vector<uint8_t> picture(static_cast<size_t>(p.width) * p.height * 4);
    DrawnPicture shown;
    for (size_t i = 0; i < order.size(); ++i) {
      const int n = order[i];
      drawn.clip->DrawFrameOver(n, {picture.data(), p.width * 4}, shown);
      const Picture whole = DrawnFrame(*drawn.clip, n);
      if (picture != whole.bytes) {
        FAIL() << font << ": frame " << n << " (step " << i << ") differs from its whole drawing";
      }
      EXPECT_EQ(shown.frame(), std::clamp(n, 0, p.num_frames - 1));
    }
  }
}

// Frame 0 of each movie, and the frame with the most pixels unlike its first (frame 0 often is
// still dark: the movies fade in), as PNG files for a person to look at.
TEST_P(ClipRealMovieTest, WritesFramesForAPersonToLookAt) {
  const Drawn drawn = Draw("curses_640x300.bmp");
  const int frames = drawn.clip->properties().num_frames;
  int busiest = 0;
  size_t most_drawn = 0;
  for (int n = 0; n < frames; ++n) {
    const Picture picture = DrawnFrame(*drawn.clip, n);
    size_t drawn_pixels = 0;
    for (size_t i = 0; i < picture.bytes.size(); i += 4) {
      drawn_pixels += !std::equal(&picture.bytes[i], &picture.bytes[i] + 4, &picture.bytes[0]);
    }
    if (drawn_pixels > most_drawn) most_drawn = drawn_pixels, busiest = n;
  }
  for (int n : {0, busiest}) {
    const std::string output = std::string(GLYPHREEL_TEST_OUTPUT) + "/" + GetParam() +
                               (n == 0 ? "-frame0.png" : "-busiest-frame.png");
    EXPECT_TRUE(WritePng(output, DrawnFrame(*drawn.clip, n))) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(GameMovies, ClipRealMovieTest,
                         ::testing::Values("bay12games", "dwarf_fortress", "toadyone"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace glyphreel::cliptest
