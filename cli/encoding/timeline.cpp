/*
 * Works out which movie frame each output tick shows and how many segments may be encoded at once.
 * FramesOfSeconds turns times into an inclusive range of frames, ChooseTicks lists the frames to
 * show over such a range, and MergeRepeats folds such a list into pictures with their starting
 * ticks. Conversions between times, frames and ticks go through MulDiv on whole numbers, so long
 * spans gather no drift.
 */
#include "timeline.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "errors/command_errors.h"

namespace glyphreel::cli {
namespace {

// a * b / c rounded down, or up, exact for any 64-bit a and b (the 32-bit builds have no
// 128-bit integers): the product in two words, divided one bit at a time.
int64_t MulDiv(uint64_t a, uint64_t b, uint64_t c, bool round_up = false) {
  // Long multiplication on 32-bit halves; neither middle sum can overflow. c must not be 0, and
  // the quotient must fit the signed result.
  const uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
  const uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
  const uint64_t low_low = a_low * b_low;
  const uint64_t middle1 = a_high * b_low + (low_low >> 32);
  const uint64_t middle2 = a_low * b_high + (middle1 & 0xFFFFFFFFu);
  const uint64_t high = a_high * b_high + (middle1 >> 32) + (middle2 >> 32);
  const uint64_t low = (middle2 << 32) | (low_low & 0xFFFFFFFFu);
  uint64_t quotient = 0, remainder = 0;
  for (int bit = 127; bit >= 0; --bit) {
    const uint64_t next = bit >= 64 ? (high >> (bit - 64)) & 1 : (low >> bit) & 1;
    // The remainder stays below c, yet doubling it can pass 64 bits when c is above 2^63; the lost
    // bit is kept here, and the subtraction then wraps to the right value.
    const bool carry = (remainder >> 63) != 0;
    remainder = remainder << 1 | next;
    quotient <<= 1;
    if (carry || remainder >= c) {
      remainder -= c;
      quotient |= 1;
    }
  }
  return static_cast<int64_t>(quotient + (round_up && remainder != 0 ? 1 : 0));
}

// Every tick is held in memory (8 bytes each): no more than 2^28 of them, 31 days at 100 fps.
constexpr int64_t kMaxTicks = int64_t{1} << 28;

// A segment shorter than this spends too much of itself on its key frame and start-up.
constexpr size_t kMinSegmentPictures = 250;
// Segments scale better than x264's own threads on pictures this small: two threads each.
constexpr int kThreadsPerSegment = 2;

}  // namespace

Ticks ChooseTicks(int64_t first, int64_t last, int skip, const std::optional<Rate>& fps,
                  TickRate clip) {
  Ticks ticks;
  if (!fps) {
    const uint64_t step = uint64_t{static_cast<unsigned>(skip)} + 1;
    uint64_t num = clip.numerator;
    uint64_t den = uint64_t{clip.denominator} * step;
    const uint64_t divisor = std::gcd(num, den);
    num /= divisor;
    den /= divisor;
    // Tested on the reduced fraction: 30/1 with a skip of 2 becomes 30/3, then 10/1.
    if (num == 0 || den > UINT32_MAX) throw UsageError("--skip: the frame rate would be too low");
    ticks.rate = {static_cast<unsigned>(num), static_cast<unsigned>(den)};
    for (int64_t frame = first; frame <= last; frame += static_cast<int64_t>(step)) {
      ticks.frames.push_back(frame);
    }
    return ticks;
  }
  const unsigned divisor = std::gcd(fps->numerator, fps->denominator);
  ticks.rate = {fps->numerator / divisor, fps->denominator / divisor};
  if (last < first) return ticks;
  // The span lasts count * clip.denominator / clip.numerator seconds; a tick lasts
  // rate.denominator / rate.numerator.
  const uint64_t count = static_cast<uint64_t>(last - first + 1);
  // Rounded up, so a part of a tick at the end gets a whole one: 5 frames at 100 fps make 1.5
  // ticks at 30 fps, hence 2.
  const int64_t tick_count = MulDiv(count * clip.denominator, ticks.rate.numerator,
                                    uint64_t{clip.numerator} * ticks.rate.denominator, true);
  if (tick_count > kMaxTicks) {
    throw UsageError("--fps: the span would have " + std::to_string(tick_count) +
                     " frames at that rate, more than " + std::to_string(kMaxTicks) +
                     "; choose a lower rate or a shorter span");
  }
  ticks.frames.reserve(static_cast<size_t>(tick_count));
  for (int64_t k = 0; k < tick_count; ++k) {
    // Worked out afresh from k, so rounding never accumulates, and rounding down keeps the result
    // within `last`. In the same example tick 1 shows first + 3.
    ticks.frames.push_back(first + MulDiv(static_cast<uint64_t>(k) * ticks.rate.denominator,
                                          clip.numerator,
                                          uint64_t{ticks.rate.numerator} * clip.denominator));
  }
  return ticks;
}

void FramesOfSeconds(const std::optional<Seconds>& from, const std::optional<Seconds>& to,
                     TickRate clip, int frame_count, int64_t& first, int64_t& last) {
  const auto frame_at = [&](int64_t ms, bool round_up) {
    return MulDiv(static_cast<uint64_t>(ms), clip.numerator, uint64_t{clip.denominator} * 1000,
                  round_up);
  };
  first = from ? frame_at(from->milliseconds, false) : 0;
  last = int64_t{frame_count} - 1;
  // The end is exclusive: at 100 fps, 25 ms rounds up to 3, so the last frame is 2, while 20 ms
  // gives frame 1.
  if (to) last = std::min(last, frame_at(to->milliseconds, true) - 1);
  if (first >= frame_count || last < first) {
    throw UsageError("--from/--to: the movie lasts " +
                     std::to_string(MulDiv(static_cast<uint64_t>(std::max(frame_count, 0)),
                                           uint64_t{clip.denominator} * 1000, clip.numerator)) +
                     " ms, so the span holds no frame");
  }
}

Pictures MergeRepeats(const std::vector<int64_t>& tick_frames, const std::vector<int32_t>& runs) {
  Pictures pictures;
  for (size_t tick = 0; tick < tick_frames.size(); ++tick) {
    const int64_t frame = tick_frames[tick];
    const bool known = frame >= 0 && static_cast<size_t>(frame) < runs.size();
    // Compared with the last picture kept; a frame outside `runs` is kept even if it comes twice.
    // With runs 0, 0, 1 and frames 0, 1, 2, frames 0 and 2 remain, at ticks 0 and 2.
    const bool repeat =
        tick > 0 && known && !pictures.frames.empty() &&
        static_cast<size_t>(pictures.frames.back()) < runs.size() &&
        runs[static_cast<size_t>(frame)] == runs[static_cast<size_t>(pictures.frames.back())];
    if (repeat) continue;
    pictures.frames.push_back(frame);
    pictures.ticks.push_back(static_cast<int64_t>(tick));
  }
  pictures.end_tick = static_cast<int64_t>(tick_frames.size());
  return pictures;
}

// The smaller limit wins: 1000 pictures allow 4 and 6 threads allow 3, so 3. Neither limit falls
// below 1.
int SegmentCount(size_t pictures, int threads) {
  const size_t by_length = std::max<size_t>(1, pictures / kMinSegmentPictures);
  const size_t by_threads = static_cast<size_t>(std::max(1, threads / kThreadsPerSegment));
  return static_cast<int>(std::min(by_length, by_threads));
}

}  // namespace glyphreel::cli
