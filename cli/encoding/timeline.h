#pragma once
// When each output picture shows and which movie frame it is: the chosen span, --skip or
// --fps, and repeated frames merged into one picture that lasts as long as they all do.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "arguments.h"

namespace glyphreel::cli {

// The output's clock: `numerator` / `denominator` ticks a second.
struct TickRate {
  unsigned numerator = 100;
  unsigned denominator = 1;
};

// The movie frames the output shows, one per tick.
struct Ticks {
  TickRate rate;
  std::vector<int64_t> frames;
};

// The clip's frames first to last (both included), one in skip + 1, each for skip + 1 of the
// clip's frame times; or, with `fps`, the frame current at each tick of that rate over the same
// span. `clip` is the clip's rate. Throws UsageError for a rate that cannot be kept.
Ticks ChooseTicks(int64_t first, int64_t last, int skip, const std::optional<Rate>& fps,
                  TickRate clip);

// The first and last clip frame of a span in seconds: the frame current at `from`, to the one
// current just before `to` (or the last frame). Throws UsageError for a span outside the movie.
void FramesOfSeconds(const std::optional<Seconds>& from, const std::optional<Seconds>& to,
                     TickRate clip, int frame_count, int64_t& first, int64_t& last);

// The distinct pictures: each tick whose frame belongs to another run than the previous tick's
// starts a picture, which lasts until the next one starts (the last until `end_tick`).
struct Pictures {
  std::vector<int64_t> frames;  // the movie frame each picture draws
  std::vector<int64_t> ticks;   // the tick each picture starts at, increasing
  int64_t end_tick = 0;
};

// `runs[frame]` numbers the run of equal frames each frame belongs to.
Pictures MergeRepeats(const std::vector<int64_t>& tick_frames, const std::vector<int32_t>& runs);

// How many segments a render of `pictures` pictures on `threads` threads is cut into, to be
// encoded side by side (by the built-in encoder or by as many ffmpeg programs).
int SegmentCount(size_t pictures, int threads);

}  // namespace glyphreel::cli
