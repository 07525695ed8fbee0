// Running out of memory while decoding ends as std::bad_alloc and leaves nothing behind. This
// executable replaces the global operator new so that allocations can be made to fail; under
// the address sanitizer a zlib stream that was not ended shows up as a leak at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "movie_test_support.h"
#include "refusal.h"

namespace {

// Only armed while a decoding runs, so that the test framework's own allocations are left be.
bool g_armed = false;
size_t g_largest_allowed = 0;
long g_allocations = 0;
long g_fail_at = -1;

}  // namespace

void* operator new(size_t size) {
  if (g_armed && (size > g_largest_allowed || ++g_allocations == g_fail_at)) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
// The replacement new above takes its memory from malloc, so free is its match; GCC cannot see
// that the two replacements belong together once it inlines them into the test framework.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace glyphreel {
namespace {

using moviewriter::Bytes;

class AllocationLimit {
 public:
  AllocationLimit(size_t largest_allowed, long fail_at) {
    g_largest_allowed = largest_allowed;
    g_allocations = 0;
    g_fail_at = fail_at;
    g_armed = true;
  }
  ~AllocationLimit() { g_armed = false; }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

// A chunk of some 64 KiB that inflates to 64 MiB of blank cells, under a limit of 8 MiB.
TEST(OutOfMemoryTest, ZlibBombEndsAsBadAlloc) {
  const Bytes bomb =
      moviewriter::Join({moviewriter::CmvHeader(10000, 80, 25, 2),
                         moviewriter::Chunk(moviewriter::Compress(Bytes(size_t{64} << 20, 0)))});
  {
    AllocationLimit limit(size_t{8} << 20, -1);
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
      AllocationLimit limit(static_cast<size_t>(-1), fail_at);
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

}  // namespace
}  // namespace glyphreel
