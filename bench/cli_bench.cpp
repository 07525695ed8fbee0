// The glyphreel command end to end, on a long movie the game would make at its largest grid:
// 200 x 75 cells, 3000 frames, drawn with the bundled 8 x 13 tileset (1600 x 975 pixels).
//   Raw/threads:T   render -o - into /dev/null: our drawing and copying alone, at T threads
//   Mp4/threads:T   render -o x.mp4 of 600 frames that all differ: what an encode achieves
//   Info            glyphreel info: reading and decoding the movie, the fixed cost of each run
// Each run's "fps" counter is frames written per second of wall time, start-up included.
//
// Then the main job on a gameplay-like movie (gameplay_bench.h): its table and its ratios.
//   glyphreel_cli_bench --benchmark_filter=Info                              the full run
//   glyphreel_cli_bench --benchmark_filter=Info --gameplay-frames=3000       what CI runs
//   glyphreel_cli_bench --gameplay-frames=0                                  the runs above only
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gameplay_bench.h"
#include "movie_writer.h"
#include "platform.h"

namespace {

namespace mw = glyphreel::moviewriter;

constexpr int kColumns = 200;
constexpr int kRows = 75;
constexpr int kFrames = 3000;
constexpr int kMp4Frames = 600;

// A folder of this run's own (other runs may share the machine), removed at the end.
const std::string& Folder() {
  static const std::string folder = [] {
    const auto path = std::filesystem::temp_directory_path() /
                      ("glyphreel-cli-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

// Like a busy fortress: most cells stay from frame to frame, a tenth change, every glyph and
// colour occurs.
const std::string& Movie() {
  static const std::string path = [] {
    std::mt19937 random(12345);
    mw::Frame frame;
    for (int i = 0; i < kColumns * kRows; ++i) {
      frame.glyphs.push_back(static_cast<uint8_t>(random()));
      frame.attributes.push_back(static_cast<uint8_t>(random() & 0x7F));
    }
    std::vector<mw::Frame> frames;
    for (int f = 0; f < kFrames; ++f) {
      for (int i = 0; i < kColumns * kRows / 10; ++i) {
        const size_t cell = random() % frame.glyphs.size();
        frame.glyphs[cell] = static_cast<uint8_t>(random());
        frame.attributes[cell] = static_cast<uint8_t>(random() & 0x7F);
      }
      frames.push_back(frame);
    }
    mw::CmvOptions options;
    options.delay = 1;
    options.frames_per_chunk.assign(kFrames / 200, 200);  // the game writes 200-frame chunks
    const std::string movie = Folder() + "/long.cmv";
    mw::WriteFile(movie, mw::WriteCmv(kColumns, kRows, frames, options));
    return movie;
  }();
  return path;
}

bool Run(const std::vector<std::string>& args) {
  std::vector<std::string> all = {GLYPHREEL_COMMAND};
  all.insert(all.end(), args.begin(), args.end());
  return glyphreel::bench::RunProgram(all, "", "/dev/null");
}

std::vector<std::string> Render(int threads) {
  return {"render",
          Movie(),
          "--tileset",
          GLYPHREEL_EXAMPLES "/fixed-8x13-cp437.png",
          "--colors",
          GLYPHREEL_EXAMPLES "/glyphreel-colors.txt",
          "-q",
          "--threads",
          std::to_string(threads)};
}

void Measure(benchmark::State& state, const std::vector<std::string>& args, int frames) {
  for (auto _ : state) {
    if (!Run(args)) state.SkipWithError("the command failed");
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(),
                                             benchmark::Counter::kIsRate);
}

void Raw(benchmark::State& state) {
  std::vector<std::string> args = Render(static_cast<int>(state.range(0)));
  args.insert(args.end(), {"-o", "-"});
  Measure(state, args, kFrames);
}

void Mp4(benchmark::State& state) {
  std::vector<std::string> args = Render(static_cast<int>(state.range(0)));
  args.insert(args.end(), {"--frames", "0-" + std::to_string(kMp4Frames - 1), "-y", "-o",
                           Folder() + "/long.mp4"});
  Measure(state, args, kMp4Frames);
}

void Info(benchmark::State& state) {
  for (auto _ : state) {
    if (!Run({"info", Movie()})) state.SkipWithError("the command failed");
  }
}

const int kAllThreads = glyphreel::cli::platform::UsableProcessors();

BENCHMARK(Info)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Raw)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(kAllThreads)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(Mp4)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(kAllThreads)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

// The movies are written before any timing starts. --gameplay-frames=N shortens the gameplay
// movie (40000 frames), 0 leaves that part out.
int main(int argc, char** argv) {
  int64_t gameplay_frames = 40000;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--gameplay-frames=", 0) == 0) {
      gameplay_frames = std::stoll(arg.substr(18));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  Movie();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  int status = 0;
  if (gameplay_frames > 0) {
    try {
      status = glyphreel::bench::RunGameplayBench(GLYPHREEL_COMMAND, GLYPHREEL_EXAMPLES, Folder(),
                                                  gameplay_frames);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "glyphreel_cli_bench: %s\n", error.what());
      status = 1;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
  return status;
}
