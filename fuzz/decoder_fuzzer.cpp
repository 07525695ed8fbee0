// Movie bytes in: either a frame store whose planes have the sizes the header states, or a
// refusal whose text is a user message.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "fuzz_check.h"
#include "fuzz_movie_limits.h"
#include "movie/decoder.h"
#include "refusal.h"

namespace {

using glyphreel::DecodedMovie;

void CheckFrameStore(const DecodedMovie& movie, const uint8_t* data, size_t size) {
  FUZZ_CHECK(movie.columns >= 1 && movie.rows >= 1,
             std::to_string(movie.columns) + " x " + std::to_string(movie.rows));
  FUZZ_CHECK(int64_t{movie.columns} * movie.rows == movie.cells_per_frame,
             std::to_string(movie.cells_per_frame));
  FUZZ_CHECK(movie.frame_count >= 0, std::to_string(movie.frame_count));
  const uint64_t cells = uint64_t(movie.frame_count) * uint64_t(movie.cells_per_frame);
  FUZZ_CHECK(movie.glyphs.size() == cells, std::to_string(movie.glyphs.size()));
  FUZZ_CHECK(movie.attributes.size() == cells, std::to_string(movie.attributes.size()));
  FUZZ_CHECK(movie.is_cmv == glyphreel::fuzz::IsCmvVersion(glyphreel::fuzz::Word(data, 0)),
             "the kind is decided by the first word");
  if (movie.is_cmv) return;

  // A CCMV is stored as it is decoded: its frame count is the first word, and every cell's
  // glyph is the first of its four bytes.
  FUZZ_CHECK(movie.delay == 0, std::to_string(movie.delay));
  FUZZ_CHECK(size >= 12 + 4 * cells, std::to_string(size));
  FUZZ_CHECK(uint32_t(movie.frame_count) == glyphreel::fuzz::Word(data, 0),
             std::to_string(movie.frame_count));
  for (uint64_t i = 0; i < cells; ++i) {
    FUZZ_CHECK(movie.glyphs[i] == data[12 + 4 * i], "glyph of cell " + std::to_string(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (glyphreel::fuzz::CouldMakeHugeCmv(data, size)) return 0;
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
