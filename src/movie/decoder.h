#pragma once
// Turns a whole movie file held in memory into the frame store: every frame decoded at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/movie_header.h"

namespace glyphreel {

struct DecodedMovie {
  bool is_cmv;
  int32_t columns;
  int32_t rows;
  int32_t cells_per_frame;
  int32_t frame_count;
  int32_t delay;  // as stored in a CMV; 0 for a CCMV
  // frame_count * cells_per_frame bytes each; frame n starts at n * cells_per_frame, and the
  // cell in column x and row y of a frame is at x * rows + y.
  std::vector<uint8_t> glyphs;
  std::vector<uint8_t> attributes;
};

// Raises Refusal for every movie it cannot decode, with the full message; lets std::bad_alloc
// through. Reads nothing outside [data, data + size) and keeps nothing of a failed decoding.
DecodedMovie DecodeMovie(const uint8_t* data, size_t size);
// The same for a movie whose header is read already: `header` is ReadMovieHeader's of these bytes.
DecodedMovie DecodeMovie(const MovieHeader& header, const uint8_t* data, size_t size);

}  // namespace glyphreel
