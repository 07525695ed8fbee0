// Running out of memory while decoding ends as std::bad_alloc and leaves nothing behind. This
// executable replaces the global operator new so that allocations can be made to fail; under
// the address sanitizer a zlib stream that was not ended shows up as a leak at exit.
#include <gtest/gtest.h>

#include <new>

#include <cstring>

#include "movie/movie_store.h"
#include "movie_test_support.h"
#include "refusal.h"
#include "support/failing_allocator.h"

namespace glyphreel {
namespace {

using moviewriter::Bytes;

using failing_allocator::AllocationLimit;

// A chunk of some 64 KiB that inflates to 64 MiB of blank cells, under a limit of 8 MiB.
TEST(OutOfMemoryTest, ZlibBombEndsAsBadAlloc) {
  const Bytes bomb =
      moviewriter::Join({moviewriter::CmvHeader(10000, 80, 25, 2),
                         moviewriter::Chunk(moviewriter::Compress(Bytes(size_t{64} << 20, 0)))});
  {
    AllocationLimit limit(-1, size_t{8} << 20);
    EXPECT_THROW(movietest::Decode(bomb), std::bad_alloc);
  }
  // Decoding still works afterwards.
  const auto frames = movietest::DistinctFrames(4, 3, 2);
  EXPECT_EQ(movietest::Decode(moviewriter::WriteCmv(4, 3, frames)).frame_count, 2);
}

// Fails the first allocation, then the second, and so on until a decoding gets through: every
// failure must come out as std::bad_alloc, never as a crash, a refusal or a wrong movie.
TEST(OutOfMemoryTest, EveryFailedAllocationEndsAsBadAlloc) {
  moviewriter::CmvOptions options;
  options.frames_per_chunk = {20, 0, 25};
  const auto frames = movietest::DistinctFrames(80, 25, 45);
  const Bytes movie = moviewriter::WriteCmv(80, 25, frames, options);
  const auto expected = movietest::PlanesOf(frames);

  for (long fail_at = 1;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    DecodedMovie decoded{};
    bool failed = false;
    {
      AllocationLimit limit(fail_at);
      try {
        decoded = movietest::Decode(movie);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
    if (!failed) {
      EXPECT_EQ(decoded.glyphs, expected.glyphs);
      EXPECT_EQ(decoded.attributes, expected.attributes);
      EXPECT_GT(fail_at, 2);
      break;
    }
    ASSERT_LT(fail_at, 10000) << "decoding never got through";
  }
}

// The store, opened and asked for frames with every allocation failing in turn: each failure
// ends as std::bad_alloc, no chunk is left alive beyond the cache's bound, and once memory is
// there again every frame is given right. A cache of one chunk makes every other request
// inflate.
TEST(OutOfMemoryTest, TheStoreRecoversFromEveryFailedAllocation) {
  moviewriter::CmvOptions options;
  options.frames_per_chunk = {20, 0, 25};
  const auto frames = movietest::DistinctFrames(80, 25, 45);
  const Bytes movie = moviewriter::WriteCmv(80, 25, frames, options);
  const auto expected = movietest::PlanesOf(frames);
  const auto matches = [&](const StoredFrame& frame, int32_t n) {
    const size_t at = static_cast<size_t>(n) * 2000;
    return std::memcmp(frame.glyphs, expected.glyphs.data() + at, 2000) == 0 &&
           std::memcmp(frame.attributes, expected.attributes.data() + at, 2000) == 0;
  };
  for (long fail_at = 1;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    bool opened = false;
    try {
      AllocationLimit limit(fail_at);
      const MovieStore store = MovieStore::Open(movie, 1);
      opened = true;
    } catch (const std::bad_alloc&) {
    }
    if (opened) break;
    ASSERT_LT(fail_at, 1000) << "the store never opened";
  }
  const MovieStore store = MovieStore::Open(movie, 1);
  int failures = 0;
  for (long fail_at = 1; fail_at < 8; ++fail_at) {
    for (int32_t n : {44, 0, 30, 5}) {
      SCOPED_TRACE("frame " + std::to_string(n) + ", allocation " + std::to_string(fail_at));
      try {
        AllocationLimit limit(fail_at);
        const StoredFrame frame = store.Frame(n);
        AllocationLimit::Disarm();
        EXPECT_TRUE(matches(frame, n));
      } catch (const std::bad_alloc&) {
        ++failures;
      }
      EXPECT_LE(store.inflated_chunks_alive(), 1);
    }
  }
  EXPECT_GT(failures, 0) << "no request was made to fail";
  for (int32_t n = 0; n < 45; ++n) EXPECT_TRUE(matches(store.Frame(n), n)) << "frame " << n;
}

}  // namespace
}  // namespace glyphreel
