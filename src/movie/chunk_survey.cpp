#include "movie/chunk_survey.h"

#include "movie/byte_words.h"
#include "movie/chunk_inflater.h"
#include "movie/cmv_chunks.h"
#include "refusal.h"

namespace glyphreel {
namespace {

// Big enough that zlib's copy of its last 32 KiB into its own window costs little beside the
// inflation, small enough to be nothing beside the movie.
constexpr size_t kSurveyWindow = size_t{256} << 10;

}  // namespace

ChunkSurvey::ChunkSurvey(const MovieHeader& header)
    : header_(header), next_chunk_(header.start_offset) {}

// The header takes at most kLongestMovieHeader bytes, and every check of it looks at no more, so
// it is read as soon as that many are in and reads then as it would of the whole movie.
void ChunkSurvey::ReadHeader(const uint8_t* data, size_t size, bool whole) {
  if (header_ || refusal_ || (size < kLongestMovieHeader && !whole)) return;
  try {
    header_ = ReadMovieHeader(data, size);
    next_chunk_ = header_->start_offset;
  } catch (const Refusal&) {
    refusal_ = std::current_exception();
  }
}

void ChunkSurvey::Advance(const uint8_t* data, size_t size, const Progress& progress) {
  ReadHeader(data, size, false);
  if (!header_ || refusal_ || header_->kind != MovieKind::kCmv) return;
  if (window_.empty()) window_.resize(kSurveyWindow);
  const uint64_t cells = static_cast<uint64_t>(header_->cells_per_frame());
  // A chunk not wholly in yet waits for more bytes; one that never gets them is refused by
  // Finish, with the words of a cut-off movie.
  while (next_chunk_ <= size && size - next_chunk_ >= 4) {
    const size_t at = static_cast<size_t>(next_chunk_);
    const uint32_t length = ReadUnsignedWord(data, at);
    if (length > size - at - 4) return;
    try {
      const uint64_t inflated =
          MeasureChunk(data + at + 4, length, at, window_.data(), window_.size());
      const uint64_t frames = FramesInChunk(inflated, cells);
      CheckFrameTotal(static_cast<uint64_t>(index_.frame_count()), frames);
      if (frames > 0) index_.Add(at, static_cast<int32_t>(frames));
    } catch (const Refusal&) {
      refusal_ = std::current_exception();
      return;
    }
    next_chunk_ += 4 + uint64_t{length};
    if (progress && !progress(index_.frame_count())) throw SurveyStopped();
  }
}

MovieSurvey ChunkSurvey::Finish(const uint8_t* data, size_t size) {
  ReadHeader(data, size, true);
  Advance(data, size);
  if (refusal_) std::rethrow_exception(refusal_);
  const MovieHeader& header = *header_;
  if (header.kind == MovieKind::kCcmv) {
    CheckCcmvLength(header, size);
    return {header, header.ccmv_frame_count, {}};
  }
  if (next_chunk_ < size) CheckChunkFits(data, next_chunk_, size - next_chunk_);
  const int32_t frames = index_.frame_count();
  return {header, frames, std::move(index_)};
}

}  // namespace glyphreel
