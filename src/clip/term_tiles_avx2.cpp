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

// One tile row of `n` bytes. Rows that are no multiple of 32 bytes end with a group that
// overlaps the one before it; shorter rows go by 16 bytes or byte by byte, so nothing is read or
// written past the row.
GLYPHREEL_TARGET_AVX2 inline void AddRow(uint8_t* out, const uint8_t* f, const uint8_t* b, int n) {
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

}  // namespace

GLYPHREEL_TARGET_AVX2 void DrawTermTilesAvx2(const FrameCells& cells, PictureView out,
                                             const TermTables& tables) {
  const int row_bytes = tables.glyph_width * 4;
  const int height = tables.glyph_height;
  const ptrdiff_t pitch = out.pitch;
  // Cells in the order of the shared walk (frame_cells.h): bottom row of cells first.
  for (int i = 0; i < cells.rows; ++i) {
    const size_t movie_row = static_cast<size_t>(cells.rows - 1 - i);
    uint8_t* tile = out.pixels + static_cast<ptrdiff_t>(i) * height * pitch;
    for (int j = 0; j < cells.columns; ++j, tile += row_bytes) {
      const size_t x = static_cast<size_t>(j) * static_cast<size_t>(cells.rows) + movie_row;
      const int glyph = cells.glyphs[x];
      const uint8_t attribute = cells.attributes[x];
      const uint8_t* f =
          tables.pool + tables.foreground_tile[glyph * kPaletteSize + ForegroundIndex(attribute)];
      const uint8_t* b =
          tables.pool + tables.background_tile[glyph * 8 + BackgroundIndex(attribute)];
      uint8_t* row = tile;
      for (int k = 0; k < height; ++k, row += pitch, f += row_bytes, b += row_bytes) {
        AddRow(row, f, b, row_bytes);
      }
    }
  }
}

}  // namespace glyphreel

#endif
