#pragma once
// What the benchmarks draw with and into: a host-like output frame, a glyph sheet like the
// game's fonts (or an anti-aliased one) and a palette; and the reporter that keeps each
// benchmark's time for the ratio lines printed after the table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "clip/glyph_sheet.h"

namespace glyphreel::bench {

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

const std::vector<uint32_t> kPalette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                        0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                        0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Remembers each benchmark's time per iteration for the ratio lines. The table is printed
// without colours: a colour's closing escape would otherwise stand at the start of the first
// ratio line, where a reader looking for "ratio " at a line's start misses it.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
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

}  // namespace glyphreel::bench
