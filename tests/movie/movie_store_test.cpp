// The frame store against the whole-movie decoder: every frame of every fixture, asked for in
// order, in reverse, shuffled and from 8 threads at once, through a cache small enough to give
// chunks up all the time and through the default one; the cache's bound; the walk in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "movie/movie_store.h"
#include "movie_test_support.h"

namespace glyphreel {
namespace {

namespace mw = moviewriter;
using movietest::DistinctFrames;
using mw::Bytes;

struct StoreCase {
  std::string name;
  Bytes movie;
};

std::ostream& operator<<(std::ostream& out, const StoreCase& c) { return out << c.name; }

Bytes Chunked(int32_t columns, int32_t rows, int frames, std::vector<int> per_chunk,
              uint32_t version = 10000) {
  mw::CmvOptions options;
  options.version = version;
  options.frames_per_chunk = std::move(per_chunk);
  return mw::WriteCmv(columns, rows, DistinctFrames(columns, rows, frames), options);
}

// Chunks whose inflated bytes end inside a frame: the rest of that frame is blank.
Bytes WithPartialLastFrames() {
  const auto frames = DistinctFrames(4, 3, 5);
  Bytes first = mw::InflatedFrames({frames[0], frames[1]});
  first.resize(first.size() + 5, 0x33);  // 5 cells' glyphs of a third frame
  Bytes second = mw::InflatedFrames({frames[2], frames[3], frames[4]});
  second.resize(second.size() - 7);  // its last frame lacks 7 attributes
  return mw::Join({mw::CmvHeader(10005, 4, 3, 2), mw::Chunk(mw::Compress(first)),
                   mw::Chunk(mw::Compress(second))});
}

Bytes GameMovie(const char* file) {
  std::ifstream in(std::string(GLYPHREEL_DFDATA) + "/data/initial_movies/" + file,
                   std::ios::binary);
  return in ? Bytes{std::istreambuf_iterator<char>(in), {}} : Bytes{};
}

std::vector<StoreCase> Cases() {
  std::vector<StoreCase> cases = {
      {"chunks_of_one_frame", Chunked(5, 3, 9, std::vector<int>(9, 1))},
      {"chunks_of_200_frames", Chunked(6, 4, 650, {200, 200, 200, 50})},
      {"last_chunk_of_one_frame", Chunked(3, 7, 402, {200, 201, 1})},
      {"empty_chunks_between", Chunked(2, 2, 7, {0, 3, 0, 0, 4, 0}, 10001)},
      {"partial_last_frames", WithPartialLastFrames()},
      {"one_chunk", Chunked(80, 25, 30, {})},
      {"ccmv", mw::WriteCcmv(4, 5, DistinctFrames(4, 5, 12))},
  };
  for (const char* file : {"bay12games.cmv", "dwarf_fortress.cmv", "toadyone.cmv"}) {
    Bytes bytes = GameMovie(file);
    if (!bytes.empty()) cases.push_back({std::string("game_") + file, std::move(bytes)});
  }
  return cases;
}

class MovieStoreTest : public testing::TestWithParam<StoreCase> {
 protected:
  void SetUp() override {
    decoded_ = DecodeMovie(GetParam().movie.data(), GetParam().movie.size());
    cells_ = static_cast<size_t>(decoded_.cells_per_frame);
  }

  // Frame n as the store gives it, against the decoded planes.
  ::testing::AssertionResult Matches(const StoredFrame& frame, int32_t n) const {
    const size_t first = static_cast<size_t>(n) * cells_;
    if (std::memcmp(frame.glyphs, decoded_.glyphs.data() + first, cells_) != 0 ||
        std::memcmp(frame.attributes, decoded_.attributes.data() + first, cells_) != 0) {
      return ::testing::AssertionFailure() << "frame " << n << " differs";
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<int32_t> Orders(const char* order) const {
    std::vector<int32_t> frames(static_cast<size_t>(decoded_.frame_count));
    std::iota(frames.begin(), frames.end(), 0);
    if (std::string(order) == "reverse") std::reverse(frames.begin(), frames.end());
    if (std::string(order) == "shuffled")
      std::shuffle(frames.begin(), frames.end(), std::mt19937(7));
    return frames;
  }

  DecodedMovie decoded_{};
  size_t cells_ = 0;
};

TEST_P(MovieStoreTest, OpensWithTheDecodersProperties) {
  const MovieStore store = MovieStore::Open(GetParam().movie);
  EXPECT_EQ(store.is_cmv(), decoded_.is_cmv);
  EXPECT_EQ(store.columns(), decoded_.columns);
  EXPECT_EQ(store.rows(), decoded_.rows);
  EXPECT_EQ(store.cells_per_frame(), decoded_.cells_per_frame);
  EXPECT_EQ(store.frame_count(), decoded_.frame_count);
  EXPECT_EQ(store.delay(), decoded_.delay);
  EXPECT_EQ(store.inflated_chunks_alive(), 0) << "nothing is kept inflated until asked for";
  const MovieSurvey survey = SurveyMovie(GetParam().movie.data(), GetParam().movie.size());
  EXPECT_EQ(survey.frame_count, decoded_.frame_count);
}

TEST_P(MovieStoreTest, EveryOrderGivesTheDecodedFramesWithinTheBound) {
  for (size_t capacity : {size_t{1}, size_t{2}, size_t{0}}) {
    const MovieStore store = MovieStore::Open(GetParam().movie, capacity);
    for (const char* order : {"in order", "reverse", "shuffled"}) {
      SCOPED_TRACE(std::string(order) + ", capacity " + std::to_string(store.cache_capacity()));
      for (int32_t n : Orders(order)) {
        ASSERT_TRUE(Matches(store.Frame(n), n));
        // The frame just drawn has been let go of: only the cache holds chunks now.
        ASSERT_LE(static_cast<size_t>(store.inflated_chunks_alive()), store.cache_capacity());
      }
    }
  }
}

TEST_P(MovieStoreTest, EightThreadsAtOnceGetTheDecodedFrames) {
  constexpr int kThreads = 8;
  for (size_t capacity : {size_t{2}, size_t{0}}) {
    const MovieStore store = MovieStore::Open(GetParam().movie, capacity);
    const std::vector<int32_t> shuffled = Orders("shuffled");
    std::atomic<int> wrong{0}, over_bound{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // Half the threads in order, as a host's prefetch does, half shuffled, each from its
        // own starting point; all several times over the movie.
        for (int round = 0; round < 3; ++round) {
          for (size_t i = 0; i < shuffled.size(); ++i) {
            const size_t k = (i + static_cast<size_t>(t) * 17) % shuffled.size();
            const int32_t n = t % 2 == 0 ? static_cast<int32_t>(k) : shuffled[k];
            const StoredFrame frame = store.Frame(n);
            if (!Matches(frame, n)) ++wrong;
            // Each thread holds at most one chunk beyond those the cache holds.
            if (static_cast<size_t>(store.inflated_chunks_alive()) >
                store.cache_capacity() + kThreads)
              ++over_bound;
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(over_bound.load(), 0);
    EXPECT_LE(static_cast<size_t>(store.inflated_chunks_alive()), store.cache_capacity());
  }
}

TEST_P(MovieStoreTest, TheWalkGivesEveryFrameAndKeepsThePreviousOne) {
  const MovieStore store = MovieStore::Open(GetParam().movie, 1);
  FrameWalk walk(store);
  StoredFrame previous{nullptr, nullptr, nullptr};
  int32_t expected = 0;
  while (walk.Next()) {
    ASSERT_EQ(walk.frame(), expected);
    ASSERT_TRUE(Matches({walk.glyphs(), walk.attributes(), nullptr}, expected));
    if (expected > 0) {
      ASSERT_TRUE(Matches(previous, expected - 1)) << "the frame before";
    }
    previous = {walk.glyphs(), walk.attributes(), nullptr};
    ++expected;
  }
  EXPECT_EQ(expected, decoded_.frame_count);
  EXPECT_FALSE(walk.Next());
  EXPECT_EQ(store.inflated_chunks_alive(), 0) << "the walk leaves the shared cache alone";
}

INSTANTIATE_TEST_SUITE_P(, MovieStoreTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<StoreCase>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// A movie of no frames keeps nothing: no bytes, no cache.
TEST(MovieStoreEmptyTest, AMovieWithoutFramesHoldsNothing) {
  for (const Bytes& movie :
       {mw::CmvHeader(10000, 80, 25, 2), Chunked(3, 3, 0, {0, 0}), mw::WriteCcmv(80, 25, {})}) {
    const MovieStore store = MovieStore::Open(movie);
    EXPECT_EQ(store.frame_count(), 0);
    EXPECT_EQ(store.held_bytes(), 0u);
    EXPECT_EQ(store.cache_capacity(), 0u);
    FrameWalk walk(store);
    EXPECT_FALSE(walk.Next());
  }
}

// The bound: the chunks that fit in 32 MiB, from 4 to 64, fewer when chunks are huge, never
// below 2, never more than the movie has, whatever the machine.
TEST(ChunkCacheCapacityTest, FollowsChunkSizeAndChunkCountAlone) {
  struct Case {
    uint64_t chunk_bytes;
    size_t chunk_count;
    size_t expected;
  };
  const uint64_t mib = uint64_t{1} << 20;
  for (const Case& c : std::vector<Case>{{800000, 1000, 41},
                                         {100000, 1000, 64},
                                         {4 * mib, 1000, 8},
                                         {16 * mib, 1000, 4},
                                         {64 * mib, 1000, 4},
                                         {100 * mib, 1000, 2},
                                         {uint64_t{1} << 40, 1000, 2},
                                         {800000, 3, 3},
                                         {uint64_t{1} << 40, 1, 1},
                                         {0, 1000, 64}}) {
    EXPECT_EQ(DefaultChunkCacheCapacity(c.chunk_bytes, c.chunk_count), c.expected)
        << c.chunk_bytes << " bytes a chunk, " << c.chunk_count << " chunks";
  }
}

// An inflation that fails (here: out of memory, as the host's process may be) reaches every
// thread that waited for it, and the next request inflates again.
TEST(ChunkCacheTest, AFailedInflationIsNotRemembered) {
  ChunkCache cache(2);
  std::atomic<int> calls{0};
  EXPECT_THROW(cache.Get(3, 4,
                         [&](uint8_t*, size_t) {
                           ++calls;
                           throw std::bad_alloc();
                         }),
               std::bad_alloc);
  EXPECT_EQ(cache.chunks_alive(), 0);
  const ChunkCache::Held held = cache.Get(3, 4, [&](uint8_t* out, size_t size) {
    ++calls;
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i + 1);
  });
  EXPECT_EQ(held->bytes[2], 3);
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(cache.chunks_alive(), 1);
}

}  // namespace
}  // namespace glyphreel
