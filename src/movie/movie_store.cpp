/*
 * Opens a movie into a store and hands out the cells of its frames. Opening finishes the chunk
 * survey, then either decodes a CCMV into two planes or keeps a CMV's bytes with a chunk index and
 * a cache. Frame() asks the cache for a CMV frame's chunk and passes InflateInto() as the way to
 * fill it; FrameWalk calls Inflate() and owns its buffers, so it never touches the cache.
 */
#include "movie/movie_store.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "movie/byte_words.h"
#include "movie/chunk_inflater.h"
#include "movie/cmv_chunks.h"
#include "movie/decoder.h"
#include "refusal.h"

namespace glyphreel {

MovieStore MovieStore::Open(std::vector<uint8_t> movie_bytes, size_t cache_capacity) {
  const MovieHeader header = ReadMovieHeader(movie_bytes.data(), movie_bytes.size());
  return Open(header, std::move(movie_bytes), cache_capacity);
}

MovieStore MovieStore::Open(const MovieHeader& header, std::vector<uint8_t> movie_bytes,
                            size_t cache_capacity) {
  return Open(header, ArrivedMovie{std::move(movie_bytes), ChunkSurvey(header)}, cache_capacity);
}

MovieStore MovieStore::Open(const MovieHeader& header, ArrivedMovie movie, size_t cache_capacity) {
  std::vector<uint8_t>& movie_bytes = movie.bytes;
  MovieStore store;
  MovieSurvey survey = movie.survey.Finish(movie_bytes.data(), movie_bytes.size());
  store.header_ = survey.header;
  store.frame_count_ = survey.frame_count;
  if (!store.is_cmv()) {
    DecodedMovie decoded = DecodeMovie(header, movie_bytes.data(), movie_bytes.size());
    // Swapping with an empty vector gives the memory back at once; clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(movie_bytes);
    store.glyphs_ = std::move(decoded.glyphs);
    store.attributes_ = std::move(decoded.attributes);
    return store;
  }
  store.chunks_ = std::move(survey.chunks);
  // A CMV of no frames keeps neither bytes nor cache, so cache_ stays null and the accessors test
  // for it.
  if (store.frame_count_ == 0) return store;
  store.movie_bytes_ = std::move(movie_bytes);
  store.cache_ = std::make_unique<ChunkCache>(
      cache_capacity != 0
          ? cache_capacity
          : DefaultChunkCacheCapacity(store.largest_chunk_bytes(), store.chunks_.chunk_count()));
  const uint64_t largest = store.largest_chunk_bytes();
  if (largest > SIZE_MAX) throw std::bad_alloc();
  store.cache_->Reserve(static_cast<size_t>(largest));
  return store;
}

uint64_t MovieStore::held_bytes() const {
  return movie_bytes_.capacity() + glyphs_.capacity() + attributes_.capacity() +
         chunks_.chunk_count() * (sizeof(size_t) + sizeof(int32_t));
}

// The leading 64-bit 2 widens the whole product: two counts below 2^31 times 2 stay below 2^63. A
// grid of 80 x 25 and a chunk of 200 frames give 2 * 2000 * 200 = 800000 bytes.
uint64_t MovieStore::ChunkBytes(size_t chunk) const {
  return uint64_t{2} * static_cast<uint32_t>(cells_per_frame()) *
         static_cast<uint32_t>(chunks_.FramesIn(chunk));
}

uint64_t MovieStore::largest_chunk_bytes() const {
  return uint64_t{2} * static_cast<uint32_t>(cells_per_frame()) *
         static_cast<uint32_t>(chunks_.largest_chunk_frames());
}

// Where size_t has 32 bits the product may not fit; that is reported as a failed allocation
// instead of being truncated to a short buffer.
size_t MovieStore::PaddedSize(size_t chunk) const {
  const uint64_t padded = ChunkBytes(chunk);
  if (padded > SIZE_MAX) throw std::bad_alloc();
  return static_cast<size_t>(padded);
}

InflatedChunk MovieStore::Inflate(size_t chunk) const {
  InflatedChunk inflated;
  inflated.size = inflated.capacity = PaddedSize(chunk);
  // The array starts uninitialised, and InflateInto() writes all of it or throws.
  inflated.bytes.reset(new uint8_t[std::max<size_t>(inflated.size, 1)]);
  InflateInto(chunk, inflated.bytes.get(), inflated.size);
  return inflated;
}

void MovieStore::InflateInto(size_t chunk, uint8_t* out, size_t size) const {
  // The offset is that of the chunk's four-byte length; its zlib stream starts right after.
  const size_t offset = chunks_.Offset(chunk);
  const uint32_t length = ReadUnsignedWord(movie_bytes_.data(), offset);
  bool fits = false;
  const size_t produced =
      InflateChunkInto(movie_bytes_.data() + offset + 4, length, offset, out, size, fits);
  // The bytes are ours and unchanged since they were indexed, so the chunk inflates as it did
  // then; anything else would be a fault of ours, said rather than drawn.
  if (!fits || FramesInChunk(produced, static_cast<uint32_t>(cells_per_frame())) !=
                   static_cast<uint64_t>(chunks_.FramesIn(chunk))) {
    throw Refusal("Glyphreel: the chunk at byte offset " + std::to_string(offset) +
                  " inflated differently from when the movie was opened");
  }
  // Not zeroed before: the inflation filled all but the last frame's missing tail.
  std::memset(out + produced, 0, size - produced);
}

StoredFrame MovieStore::Frame(int32_t n) const {
  const size_t cells = static_cast<uint32_t>(cells_per_frame());
  if (!is_cmv()) {
    // Both planes hold frames of `cells` bytes back to back, so one index serves both. n is
    // widened before the multiplication and is not range-checked.
    const size_t first = static_cast<size_t>(n) * cells;
    return {glyphs_.data() + first, attributes_.data() + first, nullptr};
  }
  const size_t chunk = chunks_.ChunkOf(n);
  ChunkCache::Held held = cache_->Get(
      chunk, PaddedSize(chunk), [&](uint8_t* out, size_t size) { InflateInto(chunk, out, size); });
  // Within a chunk each frame is its glyphs, then its attributes. With 2000 cells, frame 7 of a
  // chunk starting at frame 5 has glyphs at byte 8000 and attributes at 10000.
  const uint8_t* glyphs =
      held->bytes.get() + static_cast<size_t>(n - chunks_.FirstFrame(chunk)) * 2 * cells;
  return {glyphs, glyphs + cells, std::move(held)};
}

bool FrameWalk::Next() {
  // frame_ starts at -1, so the first call lands on frame 0, and a store of no frames ends at
  // once.
  if (frame_ + 1 >= store_.frame_count()) return false;
  ++frame_;
  const size_t cells = static_cast<uint32_t>(store_.cells_per_frame());
  if (!store_.is_cmv()) {
    const StoredFrame cells_of = store_.Frame(frame_);
    glyphs_ = cells_of.glyphs;
    attributes_ = cells_of.attributes;
    return true;
  }
  const ChunkIndex& chunks = store_.chunks();
  // Frame 0 loads chunk 0 without advancing; later a chunk is loaded only when the walk reaches
  // the next one's first frame.
  if (frame_ == 0 ||
      (chunk_ + 1 < chunks.chunk_count() && frame_ == chunks.FirstFrame(chunk_ + 1))) {
    if (frame_ != 0) ++chunk_;
    InflatedChunk next = store_.Inflate(chunk_);
    // The outgoing chunk is kept because the frame just left lies in it and must stay readable for
    // comparison.
    previous_ = std::move(current_);
    current_ = std::move(next);
  }
  glyphs_ =
      current_.bytes.get() + static_cast<size_t>(frame_ - chunks.FirstFrame(chunk_)) * 2 * cells;
  attributes_ = glyphs_ + cells;
  return true;
}

}  // namespace glyphreel
