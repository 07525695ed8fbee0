// Movie bytes in: either a frame store whose planes have the sizes the header states, or a
// refusal whose text is a user message.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "fuzz_check.h"
#include "movie/decoder.h"
#include "refusal.h"

namespace {

using glyphreel::DecodedMovie;

constexpr int64_t kMaxFrameStore = int64_t{512} << 20;
constexpr size_t kSmallestChunk = 12;  // a length word and the shortest complete zlib stream

void CheckFrameStore(const DecodedMovie& movie, const uint8_t* data, size_t size) {
  FUZZ_CHECK(movie.columns >= 1 && movie.rows >= 1,
             std::to_string(movie.columns) + " x " + std::to_string(movie.rows));
  FUZZ_CHECK(int64_t{movie.columns} * movie.rows == movie.cells_per_frame,
             std::to_string(movie.cells_per_frame));
  FUZZ_CHECK(movie.frame_count >= 0, std::to_string(movie.frame_count));
  const uint64_t cells = uint64_t(movie.frame_count) * uint64_t(movie.cells_per_frame);
  FUZZ_CHECK(movie.glyphs.size() == cells, std::to_string(movie.glyphs.size()));
  FUZZ_CHECK(movie.attributes.size() == cells, std::to_string(movie.attributes.size()));
  if (movie.is_cmv) return;

  // A CCMV is stored as it is decoded: its frame count is the first word, and every cell's
  // glyph is the first of its four bytes.
  FUZZ_CHECK(movie.delay == 0, std::to_string(movie.delay));
  FUZZ_CHECK(size >= 12 + 4 * cells, std::to_string(size));
  FUZZ_CHECK(uint32_t(movie.frame_count) ==
                 (data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24),
             std::to_string(movie.frame_count));
  for (uint64_t i = 0; i < cells; ++i) {
    FUZZ_CHECK(movie.glyphs[i] == data[12 + 4 * i], "glyph of cell " + std::to_string(i));
  }
}

// A CMV chunk's last frame is completed with zeros, so every chunk of a dozen bytes adds a whole
// frame of the grid the header claims: a few kilobytes claiming a grid of millions of cells make
// gigabytes of frame store. That is a correct clip for a machine with the memory, and a refusal
// under an address-space cap (the hostile-size tests cover both); here it would only spend the
// run's memory limit. So inputs that could make more than kMaxFrameStore bytes are left out.
// Grids too large to count still go through: the decoder refuses them from the header.
bool CouldMakeHugeCmv(const uint8_t* data, size_t size) {
  if (size < 12) return false;
  auto word = [data](size_t at) {
    return uint32_t(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                    uint32_t(data[at + 3]) << 24);
  };
  const uint32_t version = word(0);
  if (version != 10000 && version != 10001 && version != 10005) return false;
  const int64_t cells = int64_t(int32_t(word(4))) * int32_t(word(8));
  const int64_t most_chunks = int64_t(size / kSmallestChunk) + 1;
  return cells <= INT32_MAX && cells > kMaxFrameStore / (2 * most_chunks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (CouldMakeHugeCmv(data, size)) return 0;
  try {
    CheckFrameStore(glyphreel::DecodeMovie(data, size), data, size);
  } catch (const glyphreel::Refusal& refusal) {
    FUZZ_CHECK(glyphreel::fuzz::StartsWith(refusal.what(), "Glyphreel: "), refusal.what());
  } catch (const std::bad_alloc&) {
    // The decoder's own size checks raise this for stores no process could hold; the host
    // boundary turns it into a refusal.
  }
  return 0;
}
