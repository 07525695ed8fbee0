#pragma once
// The fixed part of a movie file: which kind it is, its grid size and where its cells begin.
#include <cstddef>
#include <cstdint>

namespace glyphreel {

enum class MovieKind { kCmv, kCcmv };

inline constexpr uint32_t kCmvVersion10000 = 10000;
inline constexpr uint32_t kCmvVersion10001 = 10001;  // the one with a sound section
inline constexpr uint32_t kCmvVersion10005 = 10005;

// Frames a second as the fraction numerator / denominator.
struct FrameRate {
  unsigned numerator;
  unsigned denominator;
};

struct MovieHeader {
  MovieKind kind;
  uint32_t version;  // 10000, 10001 or 10005; 0 for a CCMV
  int32_t columns;
  int32_t rows;
  int32_t delay;             // hundredths of a second per frame, as stored; 0 for a CCMV
  uint32_t sound_count;      // version 10001 only, else 0
  int32_t ccmv_frame_count;  // CCMV only, else 0
  // Where the first chunk (CMV) or the first cell (CCMV) begins. 64 bits wide because a
  // version-10001 sound count can place it far beyond anything 32 bits can hold.
  uint64_t start_offset;

  int32_t cells_per_frame() const { return columns * rows; }  // checked not to overflow
  // The clip's: 100 / delay, the delay being hundredths of a second, or 100 / 1 for a delay of 0
  // or below, which every CCMV has.
  FrameRate frame_rate() const { return {100, delay > 0 ? static_cast<unsigned>(delay) : 1u}; }
};

// No header is longer: a CMV's of version 10001, before its sound section.
inline constexpr size_t kLongestMovieHeader = 20;

// Reads and checks the header. Raises Refusal for the Reelcutter's zlib-wrapped movies, for a file
// shorter than its header, for a grid of no cells or of more cells than a signed 32-bit count
// holds, and for a CCMV whose frame count is negative or whose cells could not be counted in
// signed 32 bits. Reads nothing outside [data, data + size).
MovieHeader ReadMovieHeader(const uint8_t* data, size_t size);

// A CCMV's cells: frame count x cells per frame (which the header's checks keep in range).
uint64_t CcmvCellCount(const MovieHeader& header);

// Raises Refusal when a CCMV file of `size` bytes is too short for the cells its header counts.
void CheckCcmvLength(const MovieHeader& header, size_t size);

}  // namespace glyphreel
