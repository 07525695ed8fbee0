#pragma once
// The way to draw for any sheet, fast when the movie uses few tiles: each colour byte of a drawn
// pixel is the sum of a term that depends only on the glyph pixel and the foreground colour and a
// term that depends only on the glyph pixel and the background colour (see cell_colours.h), and
// that sum never exceeds 255. So we compute, once, a foreground tile for every (glyph, foreground
// colour) pair and a background tile for every (glyph, background colour) pair that the movie uses;
// a cell is then drawn by adding two tiles byte by byte, which gives exactly the blend formula's
// bytes with no per-pixel arithmetic beyond one addition.
//
// Memory: at most 256 x 16 foreground and 256 x 8 background tiles of glyph width x glyph
// height x 4 bytes, i.e. 24576 x glyph width x glyph height bytes (2.3 MiB for 8 x 12 glyphs,
// 6 MiB for 16 x 16), and only the pairs that occur are made. Above a cap nothing is prepared
// and the caller draws directly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clip/frame_cells.h"
#include "clip/glyph_sheet.h"

namespace glyphreel {

// What the drawing kernels read.
struct TermTables {
  const uint8_t* pool;
  // Byte offsets of the tiles in the pool, by glyph x 16 + foreground index and by
  // glyph x 8 + background index.
  const uint32_t* foreground_tile;
  const uint32_t* background_tile;
  int glyph_width;
  int glyph_height;
};

class TermTiles {
 public:
  static constexpr size_t kDefaultMemoryCap = size_t{64} << 20;

  // Prepares the tiles for every cell of the planes (`cell_count` bytes each). Returns false and
  // holds nothing when they would need more than `memory_cap` bytes. The sheet must hold all 256
  // glyphs and the palette have 16 entries; neither is kept.
  bool Prepare(const GlyphSheet& sheet, const uint32_t* palette, const uint8_t* glyphs,
               const uint8_t* attributes, size_t cell_count, size_t memory_cap = kDefaultMemoryCap);
  // The same for every cell that `every_cell` hands over.
  bool Prepare(const GlyphSheet& sheet, const uint32_t* palette, const CellStretchWalk& every_cell,
               size_t memory_cap = kDefaultMemoryCap);

  bool prepared() const { return prepared_; }
  size_t memory_bytes() const;

  // Draws cells of the planes given to Prepare (any other cell may lack its tiles). With
  // `use_avx2` the vector kernel draws; the caller has checked CpuHasAvx2().
  void Draw(const FrameCells& cells, PictureView out, bool use_avx2) const;

 private:
  static constexpr uint32_t kAbsent = UINT32_MAX;

  TermTables Tables() const;
  template <int kRowBytes>
  void DrawWithRowBytes(const FrameCells& cells, PictureView out) const;

  bool prepared_ = false;
  int glyph_width_ = 0;
  int glyph_height_ = 0;
  std::vector<uint32_t> foreground_tile_;
  std::vector<uint32_t> background_tile_;
  std::vector<uint8_t> pool_;
};

// The vector kernel (only where GLYPHREEL_HAVE_AVX2_KERNELS), in a file of its own.
void DrawTermTilesAvx2(const FrameCells& cells, PictureView out, const TermTables& tables);
// The same for WebAssembly with SIMD (only where GLYPHREEL_HAVE_WASM_SIMD_KERNELS).
void DrawTermTilesWasmSimd(const FrameCells& cells, PictureView out, const TermTables& tables);

}  // namespace glyphreel
