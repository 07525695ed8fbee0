// Movie bytes in: either a frame store whose planes have the sizes the header states, or a
// refusal whose text is a user message. The clip's store, which keeps a CMV compressed, must
// agree with the decoder on both: the same frames (asked for at random and walked in order), or
// the same refusal; and so must the store of the same bytes surveyed as they arrived.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_movie_limits.h"
#include "movie/decoder.h"
#include "movie/movie_store.h"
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

// The store of the bytes arriving a few at a time (as many as the last byte says), each piece
// surveyed before the next comes.
glyphreel::MovieStore OpenArrived(const uint8_t* data, size_t size, size_t cache_capacity) {
  glyphreel::ArrivedMovie arrived;
  const size_t piece = 1 + (size > 0 ? data[size - 1] % 61 : 0);
  for (size_t at = 0; at < size; at += piece) {
    arrived.bytes.insert(arrived.bytes.end(), data + at, data + std::min(size, at + piece));
    arrived.survey.Advance(arrived.bytes.data(), arrived.bytes.size());
  }
  const glyphreel::MovieHeader header =
      glyphreel::ReadMovieHeader(arrived.bytes.data(), arrived.bytes.size());
  return glyphreel::MovieStore::Open(header, std::move(arrived), cache_capacity);
}

void CheckStoreAgrees(const DecodedMovie& movie, const glyphreel::MovieStore& store) {
  FUZZ_CHECK(store.frame_count() == movie.frame_count, std::to_string(store.frame_count()));
  FUZZ_CHECK(store.is_cmv() == movie.is_cmv && store.delay() == movie.delay &&
                 store.cells_per_frame() == movie.cells_per_frame,
             "the store's properties");
  const size_t cells = static_cast<size_t>(movie.cells_per_frame);
  const auto same = [&](int32_t n, const uint8_t* glyphs, const uint8_t* attributes) {
    const size_t at = static_cast<size_t>(n) * cells;
    FUZZ_CHECK(std::memcmp(glyphs, movie.glyphs.data() + at, cells) == 0 &&
                   std::memcmp(attributes, movie.attributes.data() + at, cells) == 0,
               "frame " + std::to_string(n));
  };
  // Last to first by a stride, so that the small cache gives chunks up and takes them again.
  for (int32_t n = movie.frame_count - 1; n >= 0; n -= 1 + n % 3) {
    const glyphreel::StoredFrame frame = store.Frame(n);
    same(n, frame.glyphs, frame.attributes);
  }
  for (glyphreel::FrameWalk walk(store); walk.Next();) {
    same(walk.frame(), walk.glyphs(), walk.attributes());
  }
}

void CheckStoresRefuse(const std::string& message, const uint8_t* data, size_t size) {
  for (const bool arrived : {false, true}) {
    try {
      if (arrived) {
        OpenArrived(data, size, 0);
      } else {
        glyphreel::MovieStore::Open(std::vector<uint8_t>(data, data + size));
      }
      FUZZ_CHECK(false, "the store opened a movie the decoder refuses: " + message);
    } catch (const glyphreel::Refusal& refusal) {
      FUZZ_CHECK(message == refusal.what(), std::string(refusal.what()) + " for " + message);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (glyphreel::fuzz::CouldMakeHugeCmv(data, size)) return 0;
  DecodedMovie movie{};
  try {
    movie = glyphreel::DecodeMovie(data, size);
  } catch (const glyphreel::Refusal& refusal) {
    FUZZ_CHECK(glyphreel::fuzz::StartsWith(refusal.what(), "Glyphreel: "), refusal.what());
    CheckStoresRefuse(refusal.what(), data, size);
    return 0;
  } catch (const std::bad_alloc&) {
    // The decoder's own size checks raise this for stores no process could hold; the host
    // boundary turns it into a refusal.
    return 0;
  }
  CheckFrameStore(movie, data, size);
  CheckStoreAgrees(movie, glyphreel::MovieStore::Open(std::vector<uint8_t>(data, data + size), 2));
  CheckStoreAgrees(movie, OpenArrived(data, size, 2));
  return 0;
}
