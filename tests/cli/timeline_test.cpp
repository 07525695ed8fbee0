// Which movie frame each output tick shows, and repeats merged into lasting pictures.
#include "encoding/timeline.h"

#include <gtest/gtest.h>

#include "errors/command_errors.h"

namespace glyphreel::cli {
namespace {

using Frames = std::vector<int64_t>;

struct TicksCase {
  const char* what;
  int64_t first, last;
  int skip;
  std::optional<Rate> fps;
  TickRate clip;
  unsigned numerator, denominator;
  Frames frames;
};

TEST(Timeline, TicksShowTheFrameCurrentAtTheirTime) {
  const TicksCase kCases[] = {
      {"every frame", 2, 5, 0, std::nullopt, {100, 1}, 100, 1, {2, 3, 4, 5}},
      {"skip", 0, 6, 2, std::nullopt, {100, 4}, 25, 3, {0, 3, 6}},
      // 10 frames of 1/100 s at 30 fps: ticks at 0, 33.3, 66.7 ms
      {"fps slower", 0, 9, 0, Rate{30, 1}, {100, 1}, 30, 1, {0, 3, 6}},
      // 2 frames of 1/10 s at 25 fps: 5 ticks
      {"fps faster", 4, 5, 0, Rate{25, 1}, {10, 1}, 25, 1, {4, 4, 4, 5, 5}},
      {"fraction", 0, 3, 0, Rate{60000, 2002}, {100, 4}, 30000, 1001, {0, 0, 1, 2, 3}},
      // A delay near the largest a CMV holds: products far beyond 64 bits stay exact.
      {"long delay", 7, 8, 0, Rate{1, 20000000}, {100, 2000000000}, 1, 20000000, {7, 8}},
  };
  for (const TicksCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const Ticks ticks = ChooseTicks(c.first, c.last, c.skip, c.fps, c.clip);
    EXPECT_EQ(ticks.rate.numerator, c.numerator);
    EXPECT_EQ(ticks.rate.denominator, c.denominator);
    EXPECT_EQ(ticks.frames, c.frames);
  }
}

TEST(Timeline, RefusesMoreTicksThanMemoryHolds) {
  EXPECT_THROW(ChooseTicks(0, 1, 0, Rate{1000, 1}, {100, 2000000000}), UsageError);
}

TEST(Timeline, SecondsChooseTheFramesCurrentInTheSpan) {
  int64_t first = -1, last = -1;
  // 25 frames a second: 0.5 s is frame 12.5, so frame 12 is current; 1 s ends before frame 25.
  FramesOfSeconds(Seconds{500}, Seconds{1000}, {25, 1}, 100, first, last);
  EXPECT_EQ(first, 12);
  EXPECT_EQ(last, 24);
  FramesOfSeconds(std::nullopt, Seconds{1001}, {25, 1}, 100, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 25);
  FramesOfSeconds(Seconds{3000}, std::nullopt, {25, 1}, 100, first, last);
  EXPECT_EQ(first, 75);
  EXPECT_EQ(last, 99);
  EXPECT_THROW(FramesOfSeconds(Seconds{4000}, std::nullopt, {25, 1}, 100, first, last), UsageError);
}

TEST(Timeline, RepeatsBecomeOnePictureThatLasts) {
  // Frames 0-1 repeat, 2 is new, 3-5 repeat it, 6 is new.
  const std::vector<int32_t> runs = {0, 0, 1, 1, 1, 1, 2};
  const Pictures all = MergeRepeats({0, 1, 2, 3, 4, 5, 6}, runs);
  EXPECT_EQ(all.frames, (Frames{0, 2, 6}));
  EXPECT_EQ(all.ticks, (Frames{0, 2, 6}));
  EXPECT_EQ(all.end_tick, 7);
  // Ticks that show one frame twice are one picture too; a later span starts at tick 0.
  const Pictures resampled = MergeRepeats({1, 1, 2, 2, 5, 6, 6}, runs);
  EXPECT_EQ(resampled.frames, (Frames{1, 2, 6}));
  EXPECT_EQ(resampled.ticks, (Frames{0, 2, 5}));
  EXPECT_EQ(resampled.end_tick, 7);
}

}  // namespace
}  // namespace glyphreel::cli
