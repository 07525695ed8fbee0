// The VapourSynth face's frame beside the movie clip's own drawing of it: what the face adds (a
// picture of its own, the split into three planes, the frame properties, the core's new frame)
// on top of drawing. The face is loaded from the built module into the stand-in core, with the
// stand-in's own per-frame checks off; its frames cost what a core's allocation costs, roughly.
// After the table: "ratio vs-getframe/draw-640x300 VALUE".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "clip/movie_clip.h"
#include "movie_writer.h"
#include "support/vscore/core.h"

namespace {

namespace fs = std::filesystem;
namespace mw = glyphreel::moviewriter;
using glyphreel::bench::Output;
using glyphreel::bench::RatioReporter;
using glyphreel::bench::Sheet;
using glyphreel::bench::SheetKind;

// The pictures are 80 * 8 by 25 * 12 = 640 x 300 pixels; both benchmarks start over after the last
// frame.
constexpr int kColumns = 80, kRows = 25, kFrames = 200, kGlyphWidth = 8, kGlyphHeight = 12;

// What both benchmarks share, so that they draw the same movie with the same colours and tiles:
// paths of files on disk and the sheet in memory.
struct Inputs {
  std::string folder, movie, colors;
  Sheet sheet{kGlyphWidth, kGlyphHeight, SheetKind::kFont};
};

Inputs WriteInputs() {
  Inputs in;
  // The process id keeps runs going on at the same time out of each other's folder.
  in.folder =
      (fs::temp_directory_path() / ("glyphreel-vs-bench-" + std::to_string(getpid()))).string();
  fs::create_directories(in.folder);
  in.movie = in.folder + "/bench.cmv";
  in.colors = in.folder + "/colors.txt";
  std::mt19937 random(7);
  std::vector<mw::Frame> frames(kFrames);
  for (mw::Frame& f : frames) {
    for (int i = 0; i < kColumns * kRows; ++i) {
      f.glyphs.push_back(static_cast<uint8_t>(random()));
      f.attributes.push_back(static_cast<uint8_t>(random() & 0x7F));
    }
  }
  mw::WriteFile(in.movie, mw::WriteCmv(kColumns, kRows, frames));
  std::string colors;
  for (uint32_t c : glyphreel::bench::kPalette) {
    // Splits 0xRRGGBB: 0x123456 becomes [R:18][G:52][B:86]. Red is not masked, so the top byte of
    // a palette entry has to be zero.
    colors += "[R:" + std::to_string(c >> 16) + "][G:" + std::to_string((c >> 8) & 255) +
              "][B:" + std::to_string(c & 255) + "]\n";
  }
  mw::WriteFile(in.colors, mw::Bytes(colors.begin(), colors.end()));
  return in;
}

void Draw(benchmark::State& state, const Inputs* in) {
  std::FILE* file = std::fopen(in->movie.c_str(), "rb");
  std::vector<uint8_t> bytes(fs::file_size(in->movie));
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) state.SkipWithError("read");
  std::fclose(file);
  // Rows are packed at 4 bytes a pixel with no padding, hence the same width * 4 twice.
  const glyphreel::SheetView view{in->sheet.bytes.data(), in->sheet.width * 4, in->sheet.width * 4,
                                  in->sheet.height};
  // The clip is set up before the loop, so its loading stays out of the frame time.
  const glyphreel::MovieClip clip(std::move(bytes), glyphreel::TilesetPixels::Copy(view),
                                  glyphreel::kPixelTypeRgb32, in->colors, kGlyphWidth,
                                  kGlyphHeight);
  Output out(kColumns * kGlyphWidth, kRows * kGlyphHeight);
  int n = 0;
  for (auto _ : state) {
    clip.DrawFrame(n, {out.pixels(), out.pitch});
    benchmark::DoNotOptimize(out.memory.data());
    n = (n + 1) % kFrames;
  }
}

void VsGetFrame(benchmark::State& state, const Inputs* in) {
  glyphreel::vscore::SetFrameChecks(false);
  glyphreel::vscore::Core core;
  // An empty text means the plugin loaded. After SkipWithError the function returns at once, since
  // everything below needs the plugin.
  if (!core.LoadPlugin(GLYPHREEL_PLUGIN_PATH).empty()) return state.SkipWithError("load");
  // The sheet as a script's clip: RGB24 planes top row first, its alpha in _Alpha.
  const Sheet& sheet = in->sheet;
  // The stored sheet has its bottom row first, so y = 0 of the clip reads stored row height - 1
  // and y = height - 1 reads row 0.
  const auto at = [&sheet](int x, int y) {
    return &sheet.bytes[(size_t(sheet.height - 1 - y) * sheet.width + x) * 4];
  };
  // Stored pixels run blue, green, red, alpha: plane 0 (red) is byte 2, plane 2 (blue) byte 0, and
  // alpha is byte 3.
  const glyphreel::vscore::Core::Sample rgb = [&at](int p, int x, int y) {
    return at(x, y)[2 - p];
  };
  const glyphreel::vscore::Core::Sample alpha = [&at](int, int x, int y) { return at(x, y)[3]; };
  glyphreel::vscore::Node sheet_clip =
      core.StillClip(kVSFormatRGB24, sheet.width, sheet.height, rgb, &alpha);
  glyphreel::vscore::CallResult made = core.Call("glyphreel", "Source",
                                                 glyphreel::vscore::Arguments()
                                                     .Data("source", in->movie)
                                                     .Data("colors", in->colors)
                                                     .Clip("tileset_clip", sheet_clip));
  if (!made.error.empty()) return state.SkipWithError(made.error.c_str());
  int n = 0;
  for (auto _ : state) {
    // The frame goes out of scope in each round, so giving it back is timed along with asking for
    // it.
    glyphreel::vscore::Frame frame = core.GetFrame(made.clip, n);
    benchmark::DoNotOptimize(frame.get());
    n = (n + 1) % kFrames;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Passed to the benchmarks by address, so it has to stay alive until they have run.
  const Inputs inputs = WriteInputs();
  benchmark::RegisterBenchmark("Draw/640x300", Draw, &inputs);
  benchmark::RegisterBenchmark("VsGetFrame/640x300", VsGetFrame, &inputs);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double draw = reporter.Get("Draw/640x300");
  const double vs = reporter.Get("VsGetFrame/640x300");
  // With 2 for drawing and 3 for the face this prints 1.500; the part above 1 is what the face
  // adds.
  if (draw > 0 && vs > 0) std::printf("ratio vs-getframe/draw-640x300 %.3f\n", vs / draw);
  benchmark::Shutdown();
  // Removed only now, because both benchmarks need the movie and colour files whenever the library
  // calls them.
  fs::remove_all(inputs.folder);
  return 0;
}
