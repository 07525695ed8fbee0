// The term tiles added with AVX2, 32 bytes (8 pixels) at a time. The file is built like every
// other; only the functions marked GLYPHREEL_TARGET_AVX2 use AVX2, and they run only where the
// processor has it.
#include "clip/cell_colours.h"
#include "clip/cpu_features.h"
#include "clip/term_tiles.h"

#if GLYPHREEL_HAVE_AVX2_KERNELS
#include <immintrin.h>

namespace glyphreel {

namespace {

GLYPHREEL_TARGET_AVX2 inline void Add32(uint8_t* out, const uint8_t* f, const uint8_t* b) {
  const __m256i sum = _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(f)),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), sum);
}

GLYPHREEL_TARGET_AVX2 inline void Add16(uint8_t* out, const uint8_t* f, const uint8_t* b) {
  const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sum);
}

// One tile row of `n` bytes (kRowBytes when it is not 0). Rows that are no multiple of 32 bytes
// end with a group that overlaps the one before it; shorter rows go by 16 bytes or byte by byte,
// so nothing is read or written past the row.
template <int kRowBytes>
GLYPHREEL_TARGET_AVX2 inline void AddRow(uint8_t* out, const uint8_t* f, const uint8_t* b, int n) {
  if (kRowBytes != 0) n = kRowBytes;
  if (n >= 32) {
    int i = 0;
    for (; i + 32 <= n; i += 32) Add32(out + i, f + i, b + i);
    if (i < n) Add32(out + n - 32, f + n - 32, b + n - 32);
  } else if (n >= 16) {
    Add16(out, f, b);
    Add16(out + n - 16, f + n - 16, b + n - 16);
  } else {
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(f[i] + b[i]);
  }
}

// One cell's two tiles.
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

// A cell's rows, or two neighbours' rows one after the other, in the order of the shared walk.
template <int kRowBytes>
struct TileDrawer {
  const FrameCells& cells;
  const TermTables& tables;
  int row_bytes;
  ptrdiff_t pitch;

  GLYPHREEL_TARGET_AVX2 void operator()(uint8_t* tile, size_t left_cell, size_t right_cell) const {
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
  GLYPHREEL_TARGET_AVX2 void operator()(uint8_t* tile, size_t cell) const {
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
GLYPHREEL_TARGET_AVX2 void DrawCells(const FrameCells& cells, PictureView out,
                                     const TermTables& tables) {
  const int row_bytes = kRowBytes != 0 ? kRowBytes : tables.glyph_width * 4;
  const TileDrawer<kRowBytes> draw{cells, tables, row_bytes, out.pitch};
  ForEachCellPair(cells, tables.glyph_width, tables.glyph_height, out, draw, draw);
}

}  // namespace

// The common glyph widths get rows of fixed length.
void DrawTermTilesAvx2(const FrameCells& cells, PictureView out, const TermTables& tables) {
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
