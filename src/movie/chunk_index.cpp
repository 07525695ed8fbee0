/*
 * Maps frames to chunks through the running frame total, which Add stores as each chunk's first
 * frame; a whole movie is surveyed by giving ChunkSurvey all its bytes at once.
 */
#include "movie/chunk_index.h"

#include <algorithm>

#include "movie/chunk_survey.h"

namespace glyphreel {

size_t ChunkIndex::ChunkOf(int32_t frame) const {
  // With first frames 0, 10 and 25, frame 10 finds the 25 at position 2, and one less is chunk 1.
  const auto after = std::upper_bound(first_frames_.begin(), first_frames_.end(), frame);
  return static_cast<size_t>(after - first_frames_.begin()) - 1;
}

int32_t ChunkIndex::FramesIn(size_t chunk) const {
  const int32_t end = chunk + 1 < first_frames_.size() ? first_frames_[chunk + 1] : frame_count_;
  return end - first_frames_[chunk];
}

void ChunkIndex::Add(size_t offset, int32_t frames) {
  offsets_.push_back(offset);
  first_frames_.push_back(frame_count_);
  frame_count_ += frames;
  largest_chunk_frames_ = std::max(largest_chunk_frames_, frames);
}

MovieSurvey SurveyMovie(const uint8_t* data, size_t size) {
  return SurveyMovie(ReadMovieHeader(data, size), data, size);
}

MovieSurvey SurveyMovie(const MovieHeader& header, const uint8_t* data, size_t size) {
  return ChunkSurvey(header).Finish(data, size);
}

}  // namespace glyphreel
