#pragma once
// The survey of a movie while its bytes are still arriving: each CMV chunk is inflated once and
// indexed as soon as all of its bytes are in, so that a download is opened by the time its last
// byte is, and the frames found so far can be told along the way. Finishing gives exactly what
// the survey of the whole bytes gives, refusals included: one met on the way is kept and raised
// only then, because the refusals that come before a movie's own (of the host, the header, the
// picture size) are judged by the caller once the movie is whole.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "movie/chunk_index.h"
#include "movie/movie_header.h"

namespace glyphreel {

// What Advance raises when its progress answers that the survey is to stop.
class SurveyStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "Glyphreel: the survey was stopped"; }
};

class ChunkSurvey {
 public:
  // Told the frames surveyed so far after each chunk; answering false stops the survey there.
  using Progress = std::function<bool(int32_t frames_surveyed)>;

  ChunkSurvey() = default;
  // For bytes whose header is read already: `header` is ReadMovieHeader's of them.
  explicit ChunkSurvey(const MovieHeader& header);

  // Surveys every chunk lying wholly inside the first `size` bytes at `data` that it has not
  // surveyed yet. The bytes given before must still start these (they may have moved). Reads
  // nothing outside [data, data + size); raises only std::bad_alloc and SurveyStopped.
  void Advance(const uint8_t* data, size_t size, const Progress& progress = {});

  int32_t frames_surveyed() const { return index_.frame_count(); }

  // The movie is whole: [data, data + size) are all its bytes. Gives what SurveyMovie gives of
  // them, and raises what it raises. Once only: the survey is used up.
  MovieSurvey Finish(const uint8_t* data, size_t size);

 private:
  void ReadHeader(const uint8_t* data, size_t size, bool whole);

  std::optional<MovieHeader> header_;
  uint64_t next_chunk_ = 0;  // where the length word of the next chunk to survey lies
  ChunkIndex index_;
  std::exception_ptr refusal_;  // the first met, raised by Finish
  std::vector<uint8_t> window_;
};

}  // namespace glyphreel
