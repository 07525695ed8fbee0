#pragma once
// The walk over a CMV's chunks that the decoder and the chunk index share, so that both find
// the same chunks and refuse the same movies with the same words, in the same order.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "movie/byte_words.h"

namespace glyphreel {

inline constexpr uint64_t kMaxMovieFrames = std::numeric_limits<int32_t>::max();

// One chunk as it lies in the movie bytes: a 32-bit length at `offset`, then that many bytes
// of zlib stream.
struct CmvChunk {
  uint64_t offset;
  const uint8_t* stream;
  uint32_t length;
};

// Raises Refusal unless a chunk at `at`, with `left` bytes from there to the end of the movie,
// has its length word and all the bytes it declares.
void CheckChunkFits(const uint8_t* data, uint64_t at, uint64_t left);

// Calls visit(const CmvChunk&) for every chunk from `start` to the end of [data, data + size),
// in file order; a chunk that runs past the end is refused once the chunks before it have been
// visited.
template <typename Visit>
void ForEachCmvChunk(const uint8_t* data, size_t size, uint64_t start, Visit&& visit) {
  const uint64_t end = size;
  for (uint64_t at = start; at < end;) {
    CheckChunkFits(data, at, end - at);
    const size_t position = static_cast<size_t>(at);
    const CmvChunk chunk{at, data + position + 4, ReadUnsignedWord(data, position)};
    visit(chunk);
    at += 4 + uint64_t{chunk.length};
  }
}

// Frames an inflated chunk of `inflated_bytes` holds: its last frame may be partial, and the
// bytes it lacks count as 0.
inline uint64_t FramesInChunk(uint64_t inflated_bytes, uint64_t cells_per_frame) {
  const uint64_t frame_bytes = 2 * cells_per_frame;
  return (inflated_bytes + frame_bytes - 1) / frame_bytes;
}

// Raises Refusal when `frames` more after `frames_so_far` make more frames than a signed
// 32-bit count holds.
void CheckFrameTotal(uint64_t frames_so_far, uint64_t frames);

}  // namespace glyphreel
