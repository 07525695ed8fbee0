// The indexed drawing with AVX2: eight numbers become eight drawn pixels with one permutation of
// the attribute's colours (two and a blend when there are more than 8 kinds). The file is built
// like every other; only the functions marked GLYPHREEL_TARGET_AVX2 use AVX2, and they run only
// where the processor has it.
#include "clip/cpu_features.h"
#include "clip/indexed_glyphs.h"

#if GLYPHREEL_HAVE_AVX2_KERNELS
#include <immintrin.h>

#include <cstring>

namespace glyphreel {

namespace {

template <bool kMoreThanEight>
GLYPHREEL_TARGET_AVX2 inline __m256i EightPixels(const uint8_t* kinds, __m256i low, __m256i high) {
  const __m256i n = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kinds)));
  const __m256i from_low = _mm256_permutevar8x32_epi32(low, n);  // uses n mod 8
  if (!kMoreThanEight) return from_low;
  const __m256i from_high = _mm256_permutevar8x32_epi32(high, n);
  return _mm256_blendv_epi8(from_low, from_high, _mm256_cmpgt_epi32(n, _mm256_set1_epi32(7)));
}

// One glyph row of `width` pixels (kWidth when it is not 0). Rows that are no multiple of 8
// pixels end with a group that overlaps the one before it; rows shorter than 8 are done in
// groups of 4, and rows shorter than 4 pixel by pixel, so nothing is written past the row.
template <bool kMoreThanEight, int kWidth>
GLYPHREEL_TARGET_AVX2 inline void DrawRow(uint8_t* out, const uint8_t* kinds, int width,
                                          __m256i low, __m256i high, const uint8_t* colours) {
  if (kWidth != 0) width = kWidth;
  if (width >= 8) {
    int l = 0;
    for (; l + 8 <= width; l += 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * l),
                          EightPixels<kMoreThanEight>(kinds + l, low, high));
    }
    if (l < width) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * (width - 8)),
                          EightPixels<kMoreThanEight>(kinds + width - 8, low, high));
    }
  } else if (width >= 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm256_castsi256_si128(EightPixels<kMoreThanEight>(kinds, low, high)));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + 4 * (width - 4)),
        _mm256_castsi256_si128(EightPixels<kMoreThanEight>(kinds + width - 4, low, high)));
  } else {
    for (int l = 0; l < width; ++l) std::memcpy(out + 4 * l, colours + 4 * kinds[l], 4);
  }
}

// One cell's glyph numbers and its attribute's colours.
struct CellSource {
  const uint8_t* kinds;
  const uint8_t* colours;
  __m256i low, high;
};

GLYPHREEL_TARGET_AVX2 inline CellSource SourceOf(const FrameCells& cells, size_t x,
                                                 const IndexedTables& tables, size_t glyph_pixels) {
  CellSource source;
  source.kinds = tables.kinds + cells.glyphs[x] * glyph_pixels;
  source.colours = tables.colours + (cells.attributes[x] & 0x7F) * 64;
  source.low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source.colours));
  source.high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source.colours + 32));
  return source;
}

// A cell's rows, or two neighbours' rows one after the other, in the order of the shared walk.
template <bool kMoreThanEight, int kWidth>
struct GlyphDrawer {
  const FrameCells& cells;
  const IndexedTables& tables;
  int width;
  size_t glyph_pixels;
  ptrdiff_t pitch;

  GLYPHREEL_TARGET_AVX2 void operator()(uint8_t* tile, size_t left_cell, size_t right_cell) const {
    const ptrdiff_t tile_row_bytes = static_cast<ptrdiff_t>(width) * 4;
    CellSource left = SourceOf(cells, left_cell, tables, glyph_pixels);
    CellSource right = SourceOf(cells, right_cell, tables, glyph_pixels);
    uint8_t* row = tile;
    for (int k = 0; k < tables.glyph_height;
         ++k, row += pitch, left.kinds += width, right.kinds += width) {
      DrawRow<kMoreThanEight, kWidth>(row, left.kinds, width, left.low, left.high, left.colours);
      DrawRow<kMoreThanEight, kWidth>(row + tile_row_bytes, right.kinds, width, right.low,
                                      right.high, right.colours);
    }
  }
  GLYPHREEL_TARGET_AVX2 void operator()(uint8_t* tile, size_t cell) const {
    CellSource last = SourceOf(cells, cell, tables, glyph_pixels);
    uint8_t* row = tile;
    for (int k = 0; k < tables.glyph_height; ++k, row += pitch, last.kinds += width) {
      DrawRow<kMoreThanEight, kWidth>(row, last.kinds, width, last.low, last.high, last.colours);
    }
  }
};

template <bool kMoreThanEight, int kWidth>
GLYPHREEL_TARGET_AVX2 void DrawCells(const FrameCells& cells, PictureView out,
                                     const IndexedTables& tables) {
  const int width = kWidth != 0 ? kWidth : tables.glyph_width;
  const size_t glyph_pixels = static_cast<size_t>(width) * static_cast<size_t>(tables.glyph_height);
  const GlyphDrawer<kMoreThanEight, kWidth> draw{cells, tables, width, glyph_pixels, out.pitch};
  ForEachCellPair(cells, width, tables.glyph_height, out, draw, draw);
}

// The common glyph widths get rows of fixed length.
template <bool kMoreThanEight>
void DrawCellsOfAnyWidth(const FrameCells& cells, PictureView out, const IndexedTables& tables) {
  switch (tables.glyph_width) {
    case 8:
      return DrawCells<kMoreThanEight, 8>(cells, out, tables);
    case 16:
      return DrawCells<kMoreThanEight, 16>(cells, out, tables);
    default:
      return DrawCells<kMoreThanEight, 0>(cells, out, tables);
  }
}

}  // namespace

void DrawIndexedAvx2(const FrameCells& cells, PictureView out, const IndexedTables& tables) {
  if (tables.kind_count > 8) {
    DrawCellsOfAnyWidth<true>(cells, out, tables);
  } else {
    DrawCellsOfAnyWidth<false>(cells, out, tables);
  }
}

}  // namespace glyphreel

#endif
