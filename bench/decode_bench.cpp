// The frame store beside plain zlib, on a synthetic recording like a busy fortress's: 80 x 25
// cells, 27,000 frames (108 MB of frame store) in chunks of 200 frames, as the game writes.
//   Inflate          zlib alone: every chunk inflated into a buffer of its size, the floor
//   OpenStore        what a clip does when it is made: every chunk inflated once and indexed
//   DecodeWhole      the whole movie decoded into two planes, as clips did before the store
//   Render           drawing frames in order from decoded planes: the drawing alone
//   GetFrameInOrder  frames in order from the store, inflating included, then drawn
//   GetFrameRandom   frames at random from the store (mostly not at hand), then drawn
//   InflateOneChunk  one chunk inflated afresh, the most a random frame should add to drawing
// Memory is measured in a process of its own (this program, run again), from its resident size
// before the movie is read: the peak while the store is opened, and what an open store holds
// once frames have been drawn from several threads.
// After the table: the ratio lines, each with its goal in the comment beside its computation.
// An hour of play in the 32-bit Windows build, too long for a benchmark run, is measured by
// tests/windows/hour-recording.sh (the Windows stage of CI runs it).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "clip/cell_renderer.h"
#include "long_recording.h"
#include "movie/byte_words.h"
#include "movie/decoder.h"
#include "movie/movie_store.h"

namespace {

using glyphreel::CellRenderer;
using glyphreel::MovieStore;
using glyphreel::bench::Output;
using glyphreel::bench::Sheet;
using glyphreel::bench::SheetKind;

constexpr int kColumns = glyphreel::bench::kRecordingColumns;
constexpr int kRows = glyphreel::bench::kRecordingRows;
constexpr int kFrames = 27000;
constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 12;
constexpr double kMiB = 1024.0 * 1024.0;

// Written once per machine and kept.
std::string MoviePath() {
  const auto path = std::filesystem::temp_directory_path() / "glyphreel-decode-bench-27000.cmv";
  if (!std::filesystem::exists(path)) glyphreel::bench::WriteLongRecording(path.string(), kFrames);
  return path.string();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The renderer of a clip of this movie: the indexed way, which a font sheet always takes, so
// it needs none of the movie's cells to prepare.
struct Drawing {
  Sheet sheet{kGlyphWidth, kGlyphHeight, SheetKind::kFont};
  CellRenderer renderer{sheet.View(kGlyphWidth, kGlyphHeight), glyphreel::bench::kPalette.data(),
                        nullptr, nullptr, 0};
  Output out{kColumns * kGlyphWidth, kRows* kGlyphHeight};
  void Draw(const uint8_t* glyphs, const uint8_t* attributes) {
    renderer.Draw({glyphs, attributes, kColumns, kRows}, {out.pixels(), out.pitch});
    benchmark::DoNotOptimize(out.memory.data());
    benchmark::ClobberMemory();
  }
};

struct Fixture {
  std::vector<uint8_t> bytes = ReadAll(MoviePath());
  glyphreel::DecodedMovie decoded = glyphreel::DecodeMovie(bytes.data(), bytes.size());
  MovieStore store = MovieStore::Open(bytes);
};

void Inflate(benchmark::State& state, const Fixture& f) {
  const glyphreel::ChunkIndex& chunks = f.store.chunks();
  std::vector<uint8_t> out(static_cast<size_t>(f.store.largest_chunk_bytes()));
  for (auto _ : state) {
    for (size_t c = 0; c < chunks.chunk_count(); ++c) {
      const size_t at = chunks.Offset(c);
      z_stream s{};
      s.next_in = const_cast<Bytef*>(f.bytes.data() + at + 4);
      s.avail_in = glyphreel::ReadUnsignedWord(f.bytes.data(), at);
      s.next_out = out.data();
      s.avail_out = static_cast<uInt>(out.size());
      if (inflateInit(&s) != Z_OK || inflate(&s, Z_FINISH) != Z_STREAM_END) {
        state.SkipWithError("inflate failed");
      }
      inflateEnd(&s);
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void OpenStore(benchmark::State& state, const Fixture& f) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint8_t> bytes = f.bytes;
    state.ResumeTiming();
    MovieStore store = MovieStore::Open(std::move(bytes));
    benchmark::DoNotOptimize(store.frame_count());
  }
}

void DecodeWhole(benchmark::State& state, const Fixture& f) {
  for (auto _ : state) {
    glyphreel::DecodedMovie movie = glyphreel::DecodeMovie(f.bytes.data(), f.bytes.size());
    benchmark::DoNotOptimize(movie.glyphs.data());
  }
}

void Render(benchmark::State& state, const Fixture& f) {
  Drawing drawing;
  const size_t cells = static_cast<size_t>(kColumns) * kRows;
  int32_t n = 0;
  for (auto _ : state) {
    const size_t first = static_cast<size_t>(n) * cells;
    drawing.Draw(f.decoded.glyphs.data() + first, f.decoded.attributes.data() + first);
    n = (n + 1) % kFrames;
  }
}

void GetFrameInOrder(benchmark::State& state, const Fixture& f) {
  Drawing drawing;
  const MovieStore store = MovieStore::Open(f.bytes);
  int32_t n = 0;
  for (auto _ : state) {
    const glyphreel::StoredFrame frame = store.Frame(n);
    drawing.Draw(frame.glyphs, frame.attributes);
    n = (n + 1) % kFrames;
  }
}

void GetFrameRandom(benchmark::State& state, const Fixture& f) {
  Drawing drawing;
  const MovieStore store = MovieStore::Open(f.bytes);
  std::mt19937 random(3);
  for (auto _ : state) {
    const glyphreel::StoredFrame frame = store.Frame(static_cast<int32_t>(random() % kFrames));
    drawing.Draw(frame.glyphs, frame.attributes);
  }
}

void InflateOneChunk(benchmark::State& state, const Fixture& f) {
  size_t c = 0;
  for (auto _ : state) {
    const glyphreel::InflatedChunk chunk = f.store.Inflate(c);
    benchmark::DoNotOptimize(chunk.bytes.get());
    c = (c + 1) % f.store.chunks().chunk_count();
  }
}

// --- Memory, in a process of its own ---

long StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

// Peak and resident size in bytes beyond what the process held before it read the movie.
int MeasureMemory(const std::string& path, bool whole) {
  const double base = StatusKib("VmRSS:") * 1024.0;
  std::vector<uint8_t> bytes = ReadAll(path);
  const double file = static_cast<double>(bytes.size());
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  if (whole) {
    const glyphreel::DecodedMovie movie = glyphreel::DecodeMovie(bytes.data(), bytes.size());
    std::printf("%.0f %.0f\n", StatusKib("VmHWM:") * 1024.0 - base, file);
    return 0;
  }
  const MovieStore store = MovieStore::Open(std::move(bytes));
  const double peak = StatusKib("VmHWM:") * 1024.0 - base;
  // Frames drawn from several threads, in order and at random, as hosts ask for them.
  Drawing shared;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      Drawing drawing;
      std::mt19937 random(static_cast<unsigned>(t));
      for (int i = 0; i < 4000; ++i) {
        const int32_t n =
            t % 2 ? static_cast<int32_t>(random() % kFrames) : (t * 3000 + i) % kFrames;
        const glyphreel::StoredFrame frame = store.Frame(n);
        drawing.Draw(frame.glyphs, frame.attributes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double resident = StatusKib("VmRSS:") * 1024.0 - base;
  std::printf("%.0f %.0f %.0f %.0f %.0f\n", peak, resident, file,
              static_cast<double>(store.largest_chunk_bytes()),
              static_cast<double>(store.cache_bound_bytes()));
  return 0;
}

std::vector<double> Measured(const char* mode) {
  const std::string command =
      "/proc/" + std::to_string(getpid()) + "/exe " + mode + " '" + MoviePath() + "'";
  std::vector<double> values;
  if (FILE* child = popen(command.c_str(), "r")) {
    for (double v; std::fscanf(child, "%lf", &v) == 1;) values.push_back(v);
    pclose(child);
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--measure-store") return MeasureMemory(argv[2], false);
  if (argc == 3 && std::string(argv[1]) == "--measure-whole") return MeasureMemory(argv[2], true);

  const Fixture fixture;
  const double store_mb = static_cast<double>(fixture.decoded.glyphs.size()) * 2 / 1e6;
  std::printf(
      "movie: %d frames of %d x %d cells, %.1f MB of frame store, file %.1f MB, %zu chunks\n",
      kFrames, kColumns, kRows, store_mb, static_cast<double>(fixture.bytes.size()) / 1e6,
      fixture.store.chunks().chunk_count());
  for (const auto& [name, run] : {std::pair{"Inflate", Inflate},
                                  {"OpenStore", OpenStore},
                                  {"DecodeWhole", DecodeWhole},
                                  {"Render", Render},
                                  {"GetFrameInOrder", GetFrameInOrder},
                                  {"GetFrameRandom", GetFrameRandom},
                                  {"InflateOneChunk", InflateOneChunk}}) {
    benchmark::RegisterBenchmark(name, run, std::cref(fixture));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  glyphreel::bench::RatioReporter reporter;
  reporter.RunRounds();

  const std::vector<double> store = Measured("--measure-store");
  const std::vector<double> whole = Measured("--measure-whole");
  if (store.size() == 5 && whole.size() == 2) {
    const double peak = store[0], resident = store[1], file = store[2], chunk = store[3],
                 cache = store[4];
    std::printf(
        "memory: opening the store peaks at %.1f MiB, an open store holds %.1f MiB "
        "(file %.1f MiB, cache bound %.1f MiB); decoding whole peaks at %.1f MiB\n",
        peak / kMiB, resident / kMiB, file / kMiB, cache / kMiB, whole[0] / kMiB);
    const double slack = 16 * kMiB;
    // Goal <= 1.10 and <= 1.0.
    reporter.PrintRatio("decode/inflate", [&](int round) {
      return reporter.Get("OpenStore", round) / reporter.Get("Inflate", round);
    });
    std::printf("ratio decode-peak/budget %.3f\n", peak / (file + 2 * chunk + slack));
    std::printf("ratio clip-resident/budget %.3f\n", resident / (file + cache + slack));
  }
  // Goal <= 1.3.
  reporter.PrintRatio("getframe-seq/render", [&](int round) {
    return reporter.Get("GetFrameInOrder", round) / reporter.Get("Render", round);
  });
  // Goal <= 1.0: a random frame costs at most one chunk's inflation and one frame's drawing.
  reporter.PrintRatio("getframe-random/chunk-and-render", [&](int round) {
    return reporter.Get("GetFrameRandom", round) /
           (reporter.Get("InflateOneChunk", round) + reporter.Get("Render", round));
  });
  benchmark::Shutdown();
  return 0;
}
