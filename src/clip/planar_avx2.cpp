// The indexed drawing straight into red, green and blue planes with AVX2: a glyph row's numbers
// pick each plane's bytes from its attribute's 16 bytes of that plane with one byte shuffle, so a
// plane row of 32 pixels is one shuffle (two and a blend for glyphs 8 pixels wide, whose four
// cells of a group need four tables) and one store. Only the functions marked
// GLYPHREEL_TARGET_AVX2 use AVX2, and they run only where the processor has it.
#include "clip/cpu_features.h"
#include "clip/indexed_glyphs.h"

#if GLYPHREEL_HAVE_AVX2_KERNELS
#include <immintrin.h>

#include <cstring>

namespace glyphreel {

namespace {

constexpr int kPlaneTableBytes = 48;  // red, green and blue, 16 bytes each

struct CellOfRow {
  const uint8_t* kinds;   // the glyph's numbers, from its top row
  const uint8_t* planes;  // the attribute's plane tables
};

inline CellOfRow CellAt(const FrameCells& cells, int column, int movie_row,
                        const IndexedTables& tables, size_t glyph_pixels) {
  const size_t x = static_cast<size_t>(column) * static_cast<size_t>(cells.rows) +
                   static_cast<size_t>(movie_row);
  // The numbers are kept in the sheet's memory order, bottom row first.
  const uint8_t* bottom = tables.kinds + cells.glyphs[x] * glyph_pixels;
  return {bottom + static_cast<size_t>(tables.glyph_height - 1) * tables.glyph_width,
          tables.plane_colours + (cells.attributes[x] & 0x7F) * kPlaneTableBytes};
}

// A cell that makes no whole group, pixel by pixel.
void DrawLoneCell(const CellOfRow& cell, const PlanarView& out, ptrdiff_t top, int x,
                  const IndexedTables& tables) {
  const uint8_t* kinds = cell.kinds;
  for (int k = 0; k < tables.glyph_height; ++k, kinds -= tables.glyph_width) {
    for (int p = 0; p < 3; ++p) {
      uint8_t* row = out.planes[p] + (top + k) * out.strides[p] + x;
      const uint8_t* table = cell.planes + 16 * p;
      for (int l = 0; l < tables.glyph_width; ++l) row[l] = table[kinds[l] & 15];
    }
  }
}

GLYPHREEL_TARGET_AVX2 inline __m256i Tables(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

GLYPHREEL_TARGET_AVX2 inline uint64_t EightNumbers(const uint8_t* kinds) {
  uint64_t eight;
  std::memcpy(&eight, kinds, sizeof eight);
  return eight;
}

// Glyphs 8 pixels wide, four cells to a group: lanes hold cells 0 and 1, 2 and 3, so tables of
// cells 0 and 2 serve the low halves of the lanes and those of 1 and 3 the high halves.
GLYPHREEL_TARGET_AVX2 void DrawEightWide(const FrameCells& cells, const PlanarView& out,
                                         const IndexedTables& tables) {
  // Locals, not the view's members: the stores below could otherwise alias them and force
  // reloads.
  uint8_t* const planes[3] = {out.planes[0], out.planes[1], out.planes[2]};
  const ptrdiff_t strides[3] = {out.strides[0], out.strides[1], out.strides[2]};
  const int height = tables.glyph_height;
  const size_t glyph_pixels = static_cast<size_t>(8) * static_cast<size_t>(height);
  for (int i = 0; i < cells.rows; ++i) {
    const ptrdiff_t top = static_cast<ptrdiff_t>(i) * height;
    int j = 0;
    for (; j + 4 <= cells.columns; j += 4) {
      CellOfRow c[4];
      for (int n = 0; n < 4; ++n) c[n] = CellAt(cells, j + n, i, tables, glyph_pixels);
      __m256i even[3], odd[3];
      for (int p = 0; p < 3; ++p) {
        even[p] = Tables(c[0].planes + 16 * p, c[2].planes + 16 * p);
        odd[p] = Tables(c[1].planes + 16 * p, c[3].planes + 16 * p);
      }
      uint8_t* row[3];
      for (int p = 0; p < 3; ++p) row[p] = planes[p] + top * strides[p] + 8 * j;
      for (int k = 0; k < height; ++k) {
        const ptrdiff_t back = -static_cast<ptrdiff_t>(k) * 8;
        const __m256i numbers =
            _mm256_set_epi64x(static_cast<int64_t>(EightNumbers(c[3].kinds + back)),
                              static_cast<int64_t>(EightNumbers(c[2].kinds + back)),
                              static_cast<int64_t>(EightNumbers(c[1].kinds + back)),
                              static_cast<int64_t>(EightNumbers(c[0].kinds + back)));
        for (int p = 0; p < 3; ++p) {
          const __m256i bytes = _mm256_blend_epi32(_mm256_shuffle_epi8(even[p], numbers),
                                                   _mm256_shuffle_epi8(odd[p], numbers), 0xCC);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(row[p]), bytes);
          row[p] += strides[p];
        }
      }
    }
    for (; j < cells.columns; ++j) {
      DrawLoneCell(CellAt(cells, j, i, tables, glyph_pixels), out, top, 8 * j, tables);
    }
  }
}

// Glyphs 16 pixels wide, two cells to a group, one to a lane.
GLYPHREEL_TARGET_AVX2 void DrawSixteenWide(const FrameCells& cells, const PlanarView& out,
                                           const IndexedTables& tables) {
  uint8_t* const planes[3] = {out.planes[0], out.planes[1], out.planes[2]};
  const ptrdiff_t strides[3] = {out.strides[0], out.strides[1], out.strides[2]};
  const int height = tables.glyph_height;
  const size_t glyph_pixels = static_cast<size_t>(16) * static_cast<size_t>(height);
  for (int i = 0; i < cells.rows; ++i) {
    const ptrdiff_t top = static_cast<ptrdiff_t>(i) * height;
    int j = 0;
    for (; j + 2 <= cells.columns; j += 2) {
      const CellOfRow left = CellAt(cells, j, i, tables, glyph_pixels);
      const CellOfRow right = CellAt(cells, j + 1, i, tables, glyph_pixels);
      __m256i table[3];
      for (int p = 0; p < 3; ++p) table[p] = Tables(left.planes + 16 * p, right.planes + 16 * p);
      uint8_t* row[3];
      for (int p = 0; p < 3; ++p) row[p] = planes[p] + top * strides[p] + 16 * j;
      for (int k = 0; k < height; ++k) {
        const ptrdiff_t back = -static_cast<ptrdiff_t>(k) * 16;
        const __m256i numbers = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(left.kinds + back))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(right.kinds + back)), 1);
        for (int p = 0; p < 3; ++p) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(row[p]),
                              _mm256_shuffle_epi8(table[p], numbers));
          row[p] += strides[p];
        }
      }
    }
    for (; j < cells.columns; ++j) {
      DrawLoneCell(CellAt(cells, j, i, tables, glyph_pixels), out, top, 16 * j, tables);
    }
  }
}

}  // namespace

void DrawIndexedPlanarAvx2(const FrameCells& cells, const PlanarView& out,
                           const IndexedTables& tables) {
  if (tables.glyph_width == 8) return DrawEightWide(cells, out, tables);
  DrawSixteenWide(cells, out, tables);
}

}  // namespace glyphreel

#endif
