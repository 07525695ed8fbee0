// The cell renderer against the fastest thing that touches the same bytes: a memset of every row
// of the output frame. One thread; cells are random glyphs and attributes (every tile pair
// occurs, the worst case for the prepared tiles), plus the game's own movie where it is found.
// After the table: one "ratio render/fill-WxH VALUE" line per size.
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

#include "clip/cell_renderer.h"
#include "movie/decoder.h"

namespace {

using glyphreel::CellRenderer;

constexpr int kFrames = 8;

// A host-like output frame: rows rounded up to 64 bytes.
struct Output {
  int row_bytes, rows, pitch;
  std::vector<uint8_t> memory;
  Output(int width, int height)
      : row_bytes(width * 4),
        rows(height),
        pitch((width * 4 + 63) / 64 * 64),
        memory(static_cast<size_t>(pitch) * height + 64) {}
  uint8_t* pixels() {
    return memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64) % 64;
  }
};

// A sheet of 16 x 16 glyphs. A font sheet is made like the game's own (a keyed-out background,
// white strokes, a few grey pixels: three kinds of pixel); an anti-aliased sheet has pixels of
// every alpha, as a smoothed font's edges do.
enum class SheetKind { kFont, kAntialiased };

struct Sheet {
  int width, height;
  std::vector<uint8_t> bytes;
  Sheet(int glyph_width, int glyph_height, SheetKind kind)
      : width(16 * glyph_width),
        height(16 * glyph_height),
        bytes(static_cast<size_t>(width) * height * 4) {
    std::mt19937 random(5);
    for (size_t i = 0; i < bytes.size(); i += 4) {
      const unsigned draw = random() % 16;
      uint8_t* p = &bytes[i];
      if (kind == SheetKind::kFont) {
        const uint8_t grey = draw < 5 ? 255 : 192;
        p[0] = p[1] = p[2] = draw < 6 ? grey : 0;
        if (draw >= 6) p[0] = p[2] = 255;  // magenta, keyed out
        p[3] = draw < 6 ? 255 : 0;
      } else {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(random());
        p[3] = static_cast<uint8_t>(draw < 4 ? 255 : draw < 10 ? 0 : random());
      }
    }
  }
  glyphreel::GlyphSheet View(int glyph_width, int glyph_height) const {
    return glyphreel::GlyphSheet({bytes.data(), width * 4, width * 4, height}, glyph_width,
                                 glyph_height);
  }
};

struct Movie {
  int columns, rows, frames;
  std::vector<uint8_t> glyphs, attributes;
};

Movie RandomMovie(int columns, int rows, unsigned seed) {
  Movie movie{columns, rows, kFrames, {}, {}};
  std::mt19937 random(seed);
  for (int i = 0; i < columns * rows * kFrames; ++i) {
    movie.glyphs.push_back(static_cast<uint8_t>(random()));
    movie.attributes.push_back(static_cast<uint8_t>(random()));
  }
  return movie;
}

const std::vector<uint32_t> kPalette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                        0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                        0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

void Fill(benchmark::State& state, int width, int height) {
  Output out(width, height);
  for (auto _ : state) {
    uint8_t* row = out.pixels();
    for (int y = 0; y < out.rows; ++y, row += out.pitch) std::memset(row, 0x40, out.row_bytes);
    benchmark::DoNotOptimize(out.memory.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * out.row_bytes * out.rows);
}

void Render(benchmark::State& state, const Movie& movie, int glyph_width, int glyph_height,
            SheetKind kind, glyphreel::RendererChoice choice) {
  const Sheet sheet(glyph_width, glyph_height, kind);
  const CellRenderer renderer(sheet.View(glyph_width, glyph_height), kPalette.data(),
                              movie.glyphs.data(), movie.attributes.data(), movie.glyphs.size(),
                              choice);
  Output out(movie.columns * glyph_width, movie.rows * glyph_height);
  const size_t cells = static_cast<size_t>(movie.columns) * movie.rows;
  int n = 0;
  for (auto _ : state) {
    const size_t first = static_cast<size_t>(n) * cells;
    renderer.Draw(
        {movie.glyphs.data() + first, movie.attributes.data() + first, movie.columns, movie.rows},
        {out.pixels(), out.pitch});
    benchmark::DoNotOptimize(out.memory.data());
    benchmark::ClobberMemory();
    n = (n + 1) % movie.frames;
  }
  state.SetBytesProcessed(state.iterations() * out.row_bytes * out.rows);
  state.counters["table_MiB"] = static_cast<double>(renderer.memory_bytes()) / (1 << 20);
  const char* const ways[] = {"indexed", "term tiles", "direct"};
  state.SetLabel(std::string(ways[static_cast<int>(renderer.way())]) +
                 (renderer.uses_vector_kernels() && renderer.way() != glyphreel::DrawingWay::kDirect
                      ? ", AVX2"
                      : ""));
}

// Remembers each benchmark's time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Get(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

std::unique_ptr<Movie> RealMovie() {
  std::ifstream file(GLYPHREEL_DFDATA "/data/initial_movies/dwarf_fortress.cmv", std::ios::binary);
  if (!file) return nullptr;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  glyphreel::DecodedMovie decoded = glyphreel::DecodeMovie(bytes.data(), bytes.size());
  return std::make_unique<Movie>(Movie{decoded.columns, decoded.rows, decoded.frame_count,
                                       std::move(decoded.glyphs), std::move(decoded.attributes)});
}

}  // namespace

int main(int argc, char** argv) {
  const Movie small = RandomMovie(80, 25, 1);
  const Movie large = RandomMovie(200, 75, 2);
  const std::unique_ptr<Movie> real = RealMovie();
  using glyphreel::RendererChoice;
  RendererChoice portable;
  portable.vector_kernels = false;
  RendererChoice tiles;
  tiles.indexed = false;
  RendererChoice direct;
  direct.indexed = false;
  direct.memory_cap = 0;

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

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Size& size : sizes) {
    const double fill = reporter.Get(std::string("Fill/") + size.name);
    const double render = reporter.Get(std::string("Render/") + size.name);
    if (fill > 0 && render > 0)
      std::printf("ratio render/fill-%s %.3f\n", size.name, render / fill);
  }
  benchmark::Shutdown();
  return 0;
}
