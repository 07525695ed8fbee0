#pragma once
// Which frames each chunk of a CMV holds, found by inflating every chunk once and keeping none
// of it: the movie stays compressed and a frame is found again by inflating its chunk alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/movie_header.h"

namespace glyphreel {

class ChunkIndex {
 public:
  int32_t frame_count() const { return frame_count_; }
  // Only the chunks that hold frames are counted (a chunk may inflate to nothing).
  size_t chunk_count() const { return offsets_.size(); }
  // The chunk that holds frame n, 0 <= n < frame_count().
  size_t ChunkOf(int32_t frame) const;
  // Where the chunk's length word lies in the movie.
  size_t Offset(size_t chunk) const { return offsets_[chunk]; }
  int32_t FirstFrame(size_t chunk) const { return first_frames_[chunk]; }
  int32_t FramesIn(size_t chunk) const;
  int32_t largest_chunk_frames() const { return largest_chunk_frames_; }

  // Appends a chunk of `frames` frames (at least 1) after those indexed so far.
  void Add(size_t offset, int32_t frames);

 private:
  std::vector<size_t> offsets_;
  std::vector<int32_t> first_frames_;
  int32_t frame_count_ = 0;
  int32_t largest_chunk_frames_ = 0;
};

// A movie checked whole as the decoder checks it: every refusal of DecodeMovie, with its words
// and in its order, while only the header and, for a CMV, the chunk index are kept. Every CMV
// chunk is inflated once, through a small window of its own; a CCMV is only measured.
struct MovieSurvey {
  MovieHeader header;
  int32_t frame_count;
  ChunkIndex chunks;  // CMV only
};

// Reads nothing outside [data, data + size); lets std::bad_alloc through.
MovieSurvey SurveyMovie(const uint8_t* data, size_t size);
// The same for a movie whose header is read already: `header` is ReadMovieHeader's of these bytes.
MovieSurvey SurveyMovie(const MovieHeader& header, const uint8_t* data, size_t size);

}  // namespace glyphreel
