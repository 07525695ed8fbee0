#pragma once
// Which movie inputs the fuzz targets leave out, and the header words they read for their checks.
#include <cstddef>
#include <cstdint>

namespace glyphreel::fuzz {

inline uint32_t Word(const uint8_t* data, size_t at) {
  return uint32_t(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24);
}

inline bool IsCmvVersion(uint32_t word) { return word == 10000 || word == 10001 || word == 10005; }

// A CMV chunk's last frame is completed with zeros, so every chunk of a dozen bytes adds a whole
// frame of the grid the header claims: a few kilobytes claiming a grid of millions of cells make
// gigabytes of frame store. That is a correct clip for a machine with the memory, and a refusal
// under an address-space cap (the hostile-size tests cover both); here it would only spend the
// run's memory limit. So inputs that could make more than kMaxFrameStore bytes are left out.
// Grids too large to count still go through: the decoder refuses them from the header.
inline bool CouldMakeHugeCmv(const uint8_t* data, size_t size) {
  constexpr int64_t kMaxFrameStore = int64_t{512} << 20;
  constexpr size_t kSmallestChunk = 12;  // a length word and the shortest complete zlib stream
  if (size < 12 || !IsCmvVersion(Word(data, 0))) return false;
  const int64_t cells = int64_t(int32_t(Word(data, 4))) * int32_t(Word(data, 8));
  const int64_t most_chunks = int64_t(size / kSmallestChunk) + 1;
  return cells <= INT32_MAX && cells > kMaxFrameStore / (2 * most_chunks);
}

}  // namespace glyphreel::fuzz
