#include "movie/chunk_index.h"

#include <algorithm>

#include "movie/chunk_inflater.h"
#include "movie/cmv_chunks.h"

namespace glyphreel {
namespace {

// Big enough that zlib's copy of its last 32 KiB into its own window costs little beside the
// inflation, small enough to be nothing beside the movie.
constexpr size_t kSurveyWindow = size_t{256} << 10;

}  // namespace

size_t ChunkIndex::ChunkOf(int32_t frame) const {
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
  MovieSurvey survey{header, 0, {}};
  if (header.kind == MovieKind::kCcmv) {
    CheckCcmvLength(header, size);
    survey.frame_count = header.ccmv_frame_count;
    return survey;
  }
  const uint64_t cells = static_cast<uint64_t>(header.cells_per_frame());
  std::vector<uint8_t> window(kSurveyWindow);
  ChunkIndex& index = survey.chunks;
  ForEachCmvChunk(data, size, header.start_offset, [&](const CmvChunk& chunk) {
    const uint64_t inflated =
        MeasureChunk(chunk.stream, chunk.length, chunk.offset, window.data(), window.size());
    const uint64_t frames = FramesInChunk(inflated, cells);
    CheckFrameTotal(static_cast<uint64_t>(index.frame_count()), frames);
    if (frames > 0) index.Add(static_cast<size_t>(chunk.offset), static_cast<int32_t>(frames));
  });
  survey.frame_count = index.frame_count();
  return survey;
}

}  // namespace glyphreel
