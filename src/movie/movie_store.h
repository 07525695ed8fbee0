#pragma once
// The frame store a clip draws from. A CMV stays as it was read: the movie bytes, the index of
// its chunks and a small cache of inflated chunks shared by every thread, so that it costs
// about its file size in memory. A CCMV, which is not compressed, is decoded into its two
// planes once.
//
// To walk every frame in order (to compare each frame with the one before, say), use FrameWalk
// below rather than Frame(n): it inflates each chunk once, on its own, and leaves the shared
// cache to those who draw.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "movie/chunk_cache.h"
#include "movie/chunk_index.h"
#include "movie/chunk_survey.h"
#include "movie/movie_header.h"

namespace glyphreel {

// The cells of one frame, column-major (the cell in column x and row y is at x * rows + y of
// both), valid for as long as this value lives.
// A movie's bytes with the survey made of them as they arrived (a download's, say), which opening
// finishes rather than makes again. A survey never advanced is the same as none.
struct ArrivedMovie {
  std::vector<uint8_t> bytes;
  ChunkSurvey survey;
};

struct StoredFrame {
  const uint8_t* glyphs;
  const uint8_t* attributes;
  ChunkCache::Held chunk;  // what keeps a CMV frame's cells alive; empty for a CCMV
};

class MovieStore {
 public:
  // Checks the movie whole, raising Refusal for every movie DecodeMovie refuses, with the same
  // message and in the same order, and lets std::bad_alloc through; nothing of a refused movie
  // is kept. A CMV keeps `movie_bytes` (unless it has no frames); a CCMV releases them.
  // `cache_capacity` 0 takes DefaultChunkCacheCapacity.
  static MovieStore Open(std::vector<uint8_t> movie_bytes, size_t cache_capacity = 0);
  // The same for a movie whose header is read already: `header` is ReadMovieHeader's of the bytes.
  static MovieStore Open(const MovieHeader& header, std::vector<uint8_t> movie_bytes,
                         size_t cache_capacity = 0);
  // The same for bytes surveyed as they arrived: the same store, and the same refusals.
  static MovieStore Open(const MovieHeader& header, ArrivedMovie movie, size_t cache_capacity = 0);

  bool is_cmv() const { return header_.kind == MovieKind::kCmv; }
  const MovieHeader& header() const { return header_; }
  int32_t columns() const { return header_.columns; }
  int32_t rows() const { return header_.rows; }
  int32_t cells_per_frame() const { return header_.cells_per_frame(); }
  int32_t frame_count() const { return frame_count_; }
  int32_t delay() const { return header_.delay; }

  // Frame n, 0 <= n < frame_count(). Any number of threads may ask at once. May inflate the
  // frame's chunk, so it can raise std::bad_alloc (and, should zlib fail to start, Refusal).
  StoredFrame Frame(int32_t n) const;

  // The cache's bound in chunks and in bytes, and the inflated chunks alive now (for tests and
  // measurements). A CCMV has no cache: all three are 0.
  size_t cache_capacity() const { return cache_ ? cache_->capacity() : 0; }
  uint64_t cache_bound_bytes() const { return cache_capacity() * largest_chunk_bytes(); }
  int inflated_chunks_alive() const { return cache_ ? cache_->chunks_alive() : 0; }
  // Bytes the store holds besides its cache: the movie bytes and the index, or the planes.
  uint64_t held_bytes() const;

  const ChunkIndex& chunks() const { return chunks_; }
  uint64_t ChunkBytes(size_t chunk) const;
  uint64_t largest_chunk_bytes() const;
  // Chunk `chunk` inflated afresh, outside the cache, padded to ChunkBytes(chunk) bytes.
  InflatedChunk Inflate(size_t chunk) const;
  void InflateInto(size_t chunk, uint8_t* out, size_t size) const;

 private:
  MovieStore() = default;
  size_t PaddedSize(size_t chunk) const;

  MovieHeader header_{};
  int32_t frame_count_ = 0;
  std::vector<uint8_t> movie_bytes_;  // CMV
  ChunkIndex chunks_;                 // CMV
  std::unique_ptr<ChunkCache> cache_;
  std::vector<uint8_t> glyphs_;  // CCMV
  std::vector<uint8_t> attributes_;
};

// Every frame of a store, first to last:
//   for (FrameWalk walk(store); walk.Next();) Use(walk.frame(), walk.glyphs(), walk.attributes());
// Holds at most two inflated chunks. The cells of the frame before the current one stay valid
// until the next call of Next(), so frame n can be compared with frame n - 1 without a copy.
class FrameWalk {
 public:
  explicit FrameWalk(const MovieStore& store) : store_(store) {}

  // Moves to the next frame; false once the last has been visited. Raises what Frame() raises.
  bool Next();

  int32_t frame() const { return frame_; }
  const uint8_t* glyphs() const { return glyphs_; }
  const uint8_t* attributes() const { return attributes_; }

 private:
  const MovieStore& store_;
  int32_t frame_ = -1;
  size_t chunk_ = 0;
  InflatedChunk current_;
  InflatedChunk previous_;
  const uint8_t* glyphs_ = nullptr;
  const uint8_t* attributes_ = nullptr;
};

}  // namespace glyphreel
