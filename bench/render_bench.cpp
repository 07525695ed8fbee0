// The cell renderer against the fastest thing that touches the same bytes: a memset of every row
// of the output frame. One thread; cells are random glyphs and attributes (every tile pair
// occurs, the worst case for the prepared tiles), plus the game's own movie where it is found.
// After the table: one "ratio render/fill-WxH" line per size, over rounds (bench_support.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "clip/cell_renderer.h"
#include "movie/decoder.h"

namespace {

using glyphreel::CellRenderer;
using glyphreel::bench::kPalette;
using glyphreel::bench::Output;
using glyphreel::bench::RatioReporter;
using glyphreel::bench::Sheet;
using glyphreel::bench::SheetKind;

constexpr int kFrames = 8;

// Cells of all frames lie one frame after the other, columns * rows entries each, in two parallel
// arrays.
struct Movie {
  int columns, rows, frames;
  std::vector<uint8_t> glyphs, attributes;
};

Movie RandomMovie(int columns, int rows, unsigned seed) {
  Movie movie{columns, rows, kFrames, {}, {}};
  std::mt19937 random(seed);
  // The cast keeps the low 8 bits of each draw, so all 256 glyphs and attributes can occur. The
  // fixed seed gives the same cells on every run.
  for (int i = 0; i < columns * rows * kFrames; ++i) {
    movie.glyphs.push_back(static_cast<uint8_t>(random()));
    movie.attributes.push_back(static_cast<uint8_t>(random()));
  }
  return movie;
}

void Fill(benchmark::State& state, int width, int height) {
  Output out(width, height);
  for (auto _ : state) {
    uint8_t* row = out.pixels();
    // Steps by the pitch but sets only row_bytes, so padding between rows is neither written nor
    // counted in the bytes processed.
    for (int y = 0; y < out.rows; ++y, row += out.pitch) std::memset(row, 0x40, out.row_bytes);
    // These two keep the compiler from dropping the memset, whose result is never read.
    benchmark::DoNotOptimize(out.memory.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * out.row_bytes * out.rows);
}

void Render(benchmark::State& state, const Movie& movie, int glyph_width, int glyph_height,
            SheetKind kind, glyphreel::RendererChoice choice) {
  const Sheet sheet(glyph_width, glyph_height, kind);
  // Built before the timed loop, so preparing the renderer is not part of the measured time. It is
  // given pointers into the movie, which outlives it here.
  const CellRenderer renderer(sheet.View(glyph_width, glyph_height), kPalette.data(),
                              movie.glyphs.data(), movie.attributes.data(), movie.glyphs.size(),
                              choice);
  Output out(movie.columns * glyph_width, movie.rows * glyph_height);
  const size_t cells = static_cast<size_t>(movie.columns) * movie.rows;
  int n = 0;
  for (auto _ : state) {
    // Offset of frame n in the movie's arrays: for 80 x 25 cells frame 3 starts at 3 * 2000 =
    // 6000.
    const size_t first = static_cast<size_t>(n) * cells;
    renderer.Draw(
        {movie.glyphs.data() + first, movie.attributes.data() + first, movie.columns, movie.rows},
        {out.pixels(), out.pitch});
    benchmark::DoNotOptimize(out.memory.data());
    benchmark::ClobberMemory();
    // Going round the frames keeps the cells changing from one drawing to the next. A movie
    // without frames would divide by zero, so main checks the real movie's count before
    // registering it.
    n = (n + 1) % movie.frames;
  }
  state.SetBytesProcessed(state.iterations() * out.row_bytes * out.rows);
  state.counters["table_MiB"] = static_cast<double>(renderer.memory_bytes()) / (1 << 20);
  // Indexed by the numeric value of way(), so the order here has to follow that of the
  // enumeration.
  const char* const ways[] = {"indexed", "term tiles", "direct"};
  state.SetLabel(std::string(ways[static_cast<int>(renderer.way())]) +
                 (renderer.uses_vector_kernels() && renderer.way() != glyphreel::DrawingWay::kDirect
                      ? ", AVX2"
                      : ""));
}

std::unique_ptr<Movie> RealMovie() {
  // The movie is optional: when the file cannot be opened the result is null and main leaves its
  // benchmarks out.
  std::ifstream file(GLYPHREEL_DFDATA "/data/initial_movies/dwarf_fortress.cmv", std::ios::binary);
  if (!file) return nullptr;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  glyphreel::DecodedMovie decoded = glyphreel::DecodeMovie(bytes.data(), bytes.size());
  return std::make_unique<Movie>(Movie{decoded.columns, decoded.rows, decoded.frame_count,
                                       std::move(decoded.glyphs), std::move(decoded.attributes)});
}

}  // namespace

int main(int argc, char** argv) {
  // These live in main until the end because the registered benchmarks keep references to them,
  // not copies.
  const Movie small = RandomMovie(80, 25, 1);
  const Movie large = RandomMovie(200, 75, 2);
  const std::unique_ptr<Movie> real = RealMovie();
  using glyphreel::RendererChoice;
  // Each choice changes only the named settings and leaves the others at their defaults. The
  // direct one switches off the indexed way and also allows no memory, where `tiles` does only the
  // first.
  RendererChoice portable;
  portable.vector_kernels = false;
  RendererChoice tiles;
  tiles.indexed = false;
  RendererChoice direct;
  direct.indexed = false;
  direct.memory_cap = 0;

  // The name states the output size and has to agree with the grid and tile: 80 * 8 by 25 * 12 is
  // 640x300, 200 * 16 by 75 * 16 is 3200x1200.
  struct Size {
    const char* name;
    const Movie& movie;
    int glyph_width, glyph_height;
  } const sizes[] = {{"640x300", small, 8, 12}, {"3200x1200", large, 16, 16}};
  for (const Size& size : sizes) {
    const std::string suffix = std::string("/") + size.name;
    const int w = size.glyph_width, h = size.glyph_height;
    benchmark::RegisterBenchmark(("Fill" + suffix).c_str(), Fill, size.movie.columns * w,
                                 size.movie.rows * h);
    // std::cref is needed because registration stores its arguments by value, which would
    // otherwise copy the whole movie for each benchmark.
    benchmark::RegisterBenchmark(("Render" + suffix).c_str(), Render, std::cref(size.movie), w, h,
                                 SheetKind::kFont, RendererChoice());
    benchmark::RegisterBenchmark(("RenderPortable" + suffix).c_str(), Render, std::cref(size.movie),
                                 w, h, SheetKind::kFont, portable);
    benchmark::RegisterBenchmark(("RenderAntialiased" + suffix).c_str(), Render,
                                 std::cref(size.movie), w, h, SheetKind::kAntialiased,
                                 RendererChoice());
    benchmark::RegisterBenchmark(("RenderDirect" + suffix).c_str(), Render, std::cref(size.movie),
                                 w, h, SheetKind::kFont, direct);
  }
  if (real && real->frames > 0) {
    const std::string name = "RenderGameMovie/" + std::to_string(real->columns * 8) + "x" +
                             std::to_string(real->rows * 12);
    benchmark::RegisterBenchmark(name.c_str(), Render, std::cref(*real), 8, 12, SheetKind::kFont,
                                 RendererChoice());
    benchmark::RegisterBenchmark((name + "/term tiles").c_str(), Render, std::cref(*real), 8, 12,
                                 SheetKind::kFont, tiles);
  }

  // Initialize takes its own flags out of argv, so whatever is left is unknown and ends the
  // program with status 1 before anything is measured.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  reporter.RunRounds();
  for (const Size& size : sizes) {
    // These names must match the registered ones exactly, prefix, slash and size, as the results
    // are looked up by them.
    const std::string fill = std::string("Fill/") + size.name;
    const std::string render = std::string("Render/") + size.name;
    // Render and fill are taken from the same round, so a slow spell of the machine weighs on both
    // sides of the ratio.
    reporter.PrintRatio(std::string("render/fill-") + size.name, [&](int round) {
      return reporter.Get(render, round) / reporter.Get(fill, round);
    });
  }
  benchmark::Shutdown();
  return 0;
}
