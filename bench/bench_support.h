#pragma once
// What the benchmarks draw with and into: a host-like output frame, a glyph sheet like the
// game's fonts (or an anti-aliased one) and a palette; and the rounds, the reporter that keeps
// each benchmark's time in each of them, and the ratio lines printed after the table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "clip/glyph_sheet.h"
#include "ratio_rounds.h"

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

// Remembers each benchmark's time per iteration in every round, for the ratio lines. The table
// is printed without colours: a colour's closing escape would otherwise stand at the start of
// the first ratio line, where a reader looking for "ratio " at a line's start misses it. Its
// heading is printed once; each round adds its rows.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

  // Every benchmark the command line selects, kRounds times over.
  void RunRounds() {
    for (round_ = 0; round_ < kRounds; ++round_) benchmark::RunSpecifiedBenchmarks(this);
  }

  bool ReportContext(const Context& context) override {
    return round_ == 0 ? ConsoleReporter::ReportContext(context) : true;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        std::vector<double>& rounds = seconds_[run.benchmark_name()];
        rounds.resize(kRounds);
        rounds[round_] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // A benchmark's time in one round; 0 when it did not run.
  double Get(const std::string& name, int round) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0 : found->second[round];
  }
  bool Ran(const std::string& name) const { return seconds_.count(name) != 0; }

  // `ratio(round)` for every round, as one ratio line.
  template <typename Ratio>
  void PrintRatio(const std::string& name, Ratio ratio) const {
    std::vector<double> per_round;
    for (int round = 0; round < kRounds; ++round) per_round.push_back(ratio(round));
    PrintTimeRatio(name, per_round);
  }

 private:
  int round_ = 0;
  std::map<std::string, std::vector<double>> seconds_;
};

}  // namespace glyphreel::bench
