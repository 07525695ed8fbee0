// The term tiles added with WebAssembly's 128-bit SIMD, 16 bytes (4 pixels) at a time, cells in
// neighbouring pairs as the AVX2 kernel takes them. Built only for a WebAssembly target with
// SIMD (-msimd128); every other build leaves it empty.
#include "clip/cell_colours.h"
#include "clip/cpu_features.h"
#include "clip/term_tiles.h"

#if GLYPHREEL_HAVE_WASM_SIMD_KERNELS
#include <wasm_simd128.h>

namespace glyphreel {

namespace {

inline void Add16(uint8_t* out, const uint8_t* f, const uint8_t* b) {
  wasm_v128_store(out, wasm_i8x16_add(wasm_v128_load(f), wasm_v128_load(b)));
}

// One tile row of `n` bytes (kRowBytes when it is not 0). Rows that are no multiple of 16 bytes
// end with a group that overlaps the one before it; shorter rows go byte by byte, so nothing is
// read or written past the row.
template <int kRowBytes>
inline void AddRow(uint8_t* out, const uint8_t* f, const uint8_t* b, int n) {
  if (kRowBytes != 0) n = kRowBytes;
  if (n >= 16) {
    int i = 0;
    for (; i + 16 <= n; i += 16) Add16(out + i, f + i, b + i);
    if (i < n) Add16(out + n - 16, f + n - 16, b + n - 16);
  } else {
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(f[i] + b[i]);
  }
}

struct CellTiles {
  const uint8_t* foreground;
  const uint8_t* background;
};

inline CellTiles TilesOf(const FrameCells& cells, size_t x, const TermTables& tables) {
  const int glyph = cells.glyphs[x];
  const uint8_t attribute = cells.attributes[x];
  return {tables.pool + tables.foreground_tile[glyph * kPaletteSize + ForegroundIndex(attribute)],
          tables.pool + tables.background_tile[glyph * 8 + BackgroundIndex(attribute)]};
}

template <int kRowBytes>
struct TileDrawer {
  const FrameCells& cells;
  const TermTables& tables;
  int row_bytes;
  ptrdiff_t pitch;

  void operator()(uint8_t* tile, size_t left_cell, size_t right_cell) const {
    CellTiles left = TilesOf(cells, left_cell, tables);
    CellTiles right = TilesOf(cells, right_cell, tables);
    uint8_t* row = tile;
    for (int k = 0; k < tables.glyph_height; ++k, row += pitch) {
      AddRow<kRowBytes>(row, left.foreground, left.background, row_bytes);
      AddRow<kRowBytes>(row + row_bytes, right.foreground, right.background, row_bytes);
      left.foreground += row_bytes;
      left.background += row_bytes;
      right.foreground += row_bytes;
      right.background += row_bytes;
    }
  }
  void operator()(uint8_t* tile, size_t cell) const {
    CellTiles last = TilesOf(cells, cell, tables);
    uint8_t* row = tile;
    for (int k = 0; k < tables.glyph_height; ++k, row += pitch) {
      AddRow<kRowBytes>(row, last.foreground, last.background, row_bytes);
      last.foreground += row_bytes;
      last.background += row_bytes;
    }
  }
};

template <int kRowBytes>
void DrawCells(const FrameCells& cells, PictureView out, const TermTables& tables) {
  const int row_bytes = kRowBytes != 0 ? kRowBytes : tables.glyph_width * 4;
  const TileDrawer<kRowBytes> draw{cells, tables, row_bytes, out.pitch};
  ForEachCellPair(cells, tables.glyph_width, tables.glyph_height, out, draw, draw);
}

}  // namespace

// The common glyph widths get rows of fixed length.
void DrawTermTilesWasmSimd(const FrameCells& cells, PictureView out, const TermTables& tables) {
  switch (tables.glyph_width) {
    case 8:
      return DrawCells<32>(cells, out, tables);
    case 16:
      return DrawCells<64>(cells, out, tables);
    default:
      return DrawCells<0>(cells, out, tables);
  }
}

}  // namespace glyphreel

#endif
