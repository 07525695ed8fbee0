// Load: a host asks for frames in any order, from several threads at once, for as long as an
// encode runs. 100,000 requests in random order from 8 threads on a game movie must give the
// frames a single sequential pass gives, and memory must stay where that pass left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "minihost/plugin_loader.h"
#include "minihost/script_environment.h"
#include "sanitized_build.h"

namespace glyphreel::reliability {
namespace {

// Sanitized builds look for races and stray accesses, which a tenth of the requests shows as well.
constexpr int kRequests = kSanitized ? 10000 : 100000;
constexpr int kThreads = 8;

// FNV-1a over the picture's 64-bit words in four interleaved lanes (padding left out): fast
// enough not to hide the renderer's own time, and any changed byte changes it.
uint64_t Digest(const PVideoFrame& frame) {
  constexpr uint64_t kPrime = 1099511628211u;
  uint64_t lanes[4] = {1469598103934665603u, 1, 2, 3};
  const uint8_t* row = frame->GetReadPtr();
  for (int y = 0; y < frame->GetHeight(); ++y, row += frame->GetPitch()) {
    int x = 0;
    for (; x + 32 <= frame->GetRowSize(); x += 32) {
      uint64_t words[4];
      std::memcpy(words, row + x, 32);
      for (int i = 0; i < 4; ++i) lanes[i] = (lanes[i] ^ words[i]) * kPrime;
    }
    for (; x < frame->GetRowSize(); ++x) lanes[0] = (lanes[0] ^ row[x]) * kPrime;
  }
  return ((lanes[0] * kPrime ^ lanes[1]) * kPrime ^ lanes[2]) * kPrime ^ lanes[3];
}

// VmHWM (peak resident memory) and VmRSS of this process, in KiB.
struct Memory {
  long peak_kib = -1;
  long resident_kib = -1;
};

Memory MemoryNow() {
  Memory memory;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) memory.peak_kib = std::stol(line.substr(6));
    if (line.rfind("VmRSS:", 0) == 0) memory.resident_kib = std::stol(line.substr(6));
  }
  return memory;
}

class ConcurrentLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string game = GLYPHREEL_DFDATA;
    movie_ = game + "/data/initial_movies/dwarf_fortress.cmv";
    tileset_ = game + "/data/art/curses_640x300.bmp";
    if (!std::ifstream(movie_) || !std::ifstream(tileset_)) {
      GTEST_SKIP() << "no game folder with movies and fonts at " << game;
    }
    ASSERT_NO_THROW(minihost::LoadPlugin(env_, GLYPHREEL_PLUGIN_PATH));
    const AVSValue clip = env_.Call(
        "Glyphreel", {movie_.c_str(), {"DFdir", game.c_str()}, {"tileset", tileset_.c_str()}});
    clip_ = clip.AsClip();
    ASSERT_TRUE(clip_);
  }
  void TearDown() override { clip_ = nullptr; }

  std::string movie_;
  std::string tileset_;
  minihost::ScriptEnvironment env_;
  PClip clip_;
};

// Serves `requests` from kThreads threads at once, each taking the next unserved request;
// returns how many frames differed from `expected`, and names the first in `first_mismatch`.
int Serve(IClip& clip, IScriptEnvironment* env, const std::vector<int>& requests,
          const std::vector<uint64_t>& expected, int& first_mismatch) {
  std::atomic<size_t> next{0};
  std::atomic<int> mismatches{0};
  std::atomic<int> first{-1};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (size_t i = next++; i < requests.size(); i = next++) {
        const int n = requests[i];
        if (Digest(clip.GetFrame(n, env)) != expected[n]) {
          ++mismatches;
          int none = -1;
          first.compare_exchange_strong(none, n);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  first_mismatch = first;
  return mismatches;
}

TEST_F(ConcurrentLoad, RandomRequestsFromEightThreadsMatchASequentialPassInFlatMemory) {
  const VideoInfo& vi = clip_->GetVideoInfo();
  ASSERT_GT(vi.num_frames, 1);
  std::vector<uint64_t> expected;
  for (int n = 0; n < vi.num_frames; ++n) expected.push_back(Digest(clip_->GetFrame(n, &env_)));
  const Memory sequential = MemoryNow();

  // A tenth of the requests warms the host's frame pool up to eight threads' worth; the rest
  // must then run in the memory the warm-up left.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> frame_number(0, vi.num_frames - 1);
  std::vector<int> warm_up(kRequests / 10), requests(kRequests - kRequests / 10);
  for (int& n : warm_up) n = frame_number(random);
  for (int& n : requests) n = frame_number(random);

  int first_mismatch = -1;
  EXPECT_EQ(Serve(*clip_.get(), &env_, warm_up, expected, first_mismatch), 0)
      << "first differing frame: " << first_mismatch;
  const Memory warm = MemoryNow();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Serve(*clip_.get(), &env_, requests, expected, first_mismatch), 0)
      << "first differing frame: " << first_mismatch;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Memory after = MemoryNow();

  std::printf(
      "load: %d requests for %d frames of %dx%d from %d threads; the last %zu in %.2f s "
      "(%.0f frames/s)\n",
      kRequests, vi.num_frames, vi.width, vi.height, kThreads, requests.size(), seconds,
      requests.size() / seconds);
  std::printf(
      "load: peak RSS (VmHWM) %ld KiB after the sequential pass, %ld KiB after the "
      "warm-up, %ld KiB after all requests\n",
      sequential.peak_kib, warm.peak_kib, after.peak_kib);
  RecordProperty("frames_per_second", int(requests.size() / seconds));
  RecordProperty("peak_kib_sequential", int(sequential.peak_kib));
  RecordProperty("peak_kib_warm", int(warm.peak_kib));
  RecordProperty("peak_kib_after", int(after.peak_kib));
  // The sanitizers' shadow memory grows with every byte first touched, whatever the code does.
  if (!kSanitized) {
    EXPECT_LE(after.peak_kib - warm.peak_kib, 4 * 1024)
        << "peak memory grew from " << warm.peak_kib << " KiB to " << after.peak_kib << " KiB";
  }
}

}  // namespace
}  // namespace glyphreel::reliability
