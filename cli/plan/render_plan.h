#pragma once
// What a render draws and when each picture shows: shared by every writer and encoder.
#include <cstdint>
#include <functional>
#include <vector>

#include "plan/frame_geometry.h"

namespace glyphreel::cli {

class ProgressBar;

// The raw frames as an encoder is told of them: their size and how many a second.
struct RawVideoFormat {
  int width = 0;
  int height = 0;
  unsigned fps_numerator = 0;
  unsigned fps_denominator = 1;
};

// Draws clip frame `frame` into `out` (geometry.OutputBytes() bytes, top row first). Called on
// several threads at once.
using DrawFunction = std::function<void(int64_t frame, uint8_t* out)>;

struct RenderPlan {
  std::vector<int64_t> frames;  // the clip's frame numbers, in output order
  // For videos: the output tick at which each of `frames` starts, increasing, and the tick at
  // which the last one ends. Empty: frame i shows at tick i for one tick.
  std::vector<int64_t> ticks;
  int64_t end_tick = 0;
  FrameGeometry geometry;
  unsigned fps_numerator = 100;  // ticks a second, --skip and --fps included
  unsigned fps_denominator = 1;
  int threads = 1;
  ProgressBar* progress = nullptr;  // the render's progress line, or none

  RawVideoFormat Format() const {
    return {geometry.OutputWidth(), geometry.OutputHeight(), fps_numerator, fps_denominator};
  }
  int64_t StartTick(size_t i) const { return ticks.empty() ? static_cast<int64_t>(i) : ticks[i]; }
  int64_t EndTick(size_t i) const {
    if (ticks.empty()) return static_cast<int64_t>(i) + 1;
    return i + 1 < ticks.size() ? ticks[i + 1] : end_tick;
  }
};

}  // namespace glyphreel::cli
