// The glyphreel command end to end, on a long movie the game would make at its largest grid:
// 200 x 75 cells, 3000 frames, drawn with the bundled 8 x 13 tileset (1600 x 975 pixels).
//   Raw/threads:T   render -o - into /dev/null: our drawing and copying alone, at T threads
//   Mp4/threads:T   render -o x.mp4 (libx264, 4:4:4) of 600 frames: what an encode achieves
//   Info            glyphreel info: reading and decoding the movie, the fixed cost of each run
// Each run's "fps" counter is frames written per second of wall time, start-up included.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "movie_writer.h"

extern char** environ;

namespace {

namespace mw = glyphreel::moviewriter;

constexpr int kColumns = 200;
constexpr int kRows = 75;
constexpr int kFrames = 3000;
constexpr int kMp4Frames = 600;

const std::string& Folder() {
  static const std::string folder = [] {
    const auto path = std::filesystem::temp_directory_path() / "glyphreel-cli-bench";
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

// Runs the command with standard output into /dev/null; false when it failed.
bool Run(const std::vector<std::string>& args) {
  std::vector<std::string> all = {GLYPHREEL_COMMAND};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

const int kAllThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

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

// The movie is written before any timing starts.
int main(int argc, char** argv) {
  Movie();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
