// The indexed drawing with WebAssembly's 128-bit SIMD: four numbers become four drawn pixels
// with one byte swizzle of the attribute's colours, by the numbers' colour byte indices, for
// every four kinds the glyphs hold; cells in neighbouring pairs, as the AVX2 kernel takes them.
// Built only for a WebAssembly target with SIMD (-msimd128); every other build leaves it empty.
#include "clip/cpu_features.h"
#include "clip/frame_cells.h"
#include "clip/indexed_glyphs.h"

#if GLYPHREEL_HAVE_WASM_SIMD_KERNELS
#include <wasm_simd128.h>

#include <cstring>

namespace glyphreel {

namespace {

// Four pixels from their numbers' colour byte indices. Table t holds colours 4t to 4t + 3; a
// swizzle gives 0 for an index outside its 16 bytes, so each number picks its colour from its
// own table and the others add nothing.
template <int kTables>
inline v128_t FourPixels(const uint8_t* colour_indices, const v128_t* tables) {
  const v128_t index = wasm_v128_load(colour_indices);
  v128_t pixels = wasm_i8x16_swizzle(tables[0], index);
  for (int t = 1; t < kTables; ++t) {
    pixels = wasm_v128_or(
        pixels, wasm_i8x16_swizzle(tables[t], wasm_i8x16_sub(index, wasm_i8x16_splat(16 * t))));
  }
  return pixels;
}

// One glyph row of `width` pixels (kWidth when it is not 0), `indices` four bytes a pixel. Rows
// that are no multiple of 4 pixels end with a group that overlaps the one before it; rows
// shorter than 4 go pixel by pixel, so nothing is written past the row.
template <int kTables, int kWidth>
inline void DrawRow(uint8_t* out, const uint8_t* indices, const uint8_t* kinds, int width,
                    const v128_t* tables, const uint8_t* colours) {
  if (kWidth != 0) width = kWidth;
  if (width < 4) {
    for (int l = 0; l < width; ++l) std::memcpy(out + 4 * l, colours + 4 * kinds[l], 4);
    return;
  }
  int l = 0;
  for (; l + 4 <= width; l += 4) {
    wasm_v128_store(out + 4 * l, FourPixels<kTables>(indices + 4 * l, tables));
  }
  if (l < width) {
    wasm_v128_store(out + 4 * (width - 4), FourPixels<kTables>(indices + 4 * (width - 4), tables));
  }
}

// One cell's glyph numbers, their colour byte indices and its attribute's colours.
template <int kTables>
struct CellSource {
  const uint8_t* kinds;
  const uint8_t* indices;
  const uint8_t* colours;
  v128_t parts[kTables];
};

template <int kTables>
inline CellSource<kTables> SourceOf(const FrameCells& cells, size_t x, const IndexedTables& tables,
                                    size_t glyph_pixels) {
  CellSource<kTables> source;
  source.kinds = tables.kinds + cells.glyphs[x] * glyph_pixels;
  source.indices = tables.colour_indices + 4 * cells.glyphs[x] * glyph_pixels;
  source.colours = tables.colours + (cells.attributes[x] & 0x7F) * 64;
  for (int t = 0; t < kTables; ++t) source.parts[t] = wasm_v128_load(source.colours + 16 * t);
  return source;
}

// A cell's rows, or two neighbours' rows one after the other, in the order of the shared walk:
// the two halves of a cache line of the picture are written together.
template <int kTables, int kWidth>
struct GlyphDrawer {
  const FrameCells& cells;
  const IndexedTables& tables;
  int width;
  size_t glyph_pixels;
  ptrdiff_t pitch;

  void operator()(uint8_t* tile, size_t left_cell, size_t right_cell) const {
    const ptrdiff_t tile_row_bytes = static_cast<ptrdiff_t>(width) * 4;
    CellSource<kTables> left = SourceOf<kTables>(cells, left_cell, tables, glyph_pixels);
    CellSource<kTables> right = SourceOf<kTables>(cells, right_cell, tables, glyph_pixels);
    uint8_t* row = tile;
    for (int k = 0; k < tables.glyph_height; ++k, row += pitch) {
      DrawRow<kTables, kWidth>(row, left.indices, left.kinds, width, left.parts, left.colours);
      DrawRow<kTables, kWidth>(row + tile_row_bytes, right.indices, right.kinds, width, right.parts,
                               right.colours);
      left.kinds += width;
      left.indices += 4 * width;
      right.kinds += width;
      right.indices += 4 * width;
    }
  }
  void operator()(uint8_t* tile, size_t cell) const {
    CellSource<kTables> last = SourceOf<kTables>(cells, cell, tables, glyph_pixels);
    uint8_t* row = tile;
    for (int k = 0; k < tables.glyph_height; ++k, row += pitch) {
      DrawRow<kTables, kWidth>(row, last.indices, last.kinds, width, last.parts, last.colours);
      last.kinds += width;
      last.indices += 4 * width;
    }
  }
};

template <int kTables, int kWidth>
void DrawCells(const FrameCells& cells, PictureView out, const IndexedTables& tables) {
  const int width = kWidth != 0 ? kWidth : tables.glyph_width;
  const size_t glyph_pixels = static_cast<size_t>(width) * static_cast<size_t>(tables.glyph_height);
  const GlyphDrawer<kTables, kWidth> draw{cells, tables, width, glyph_pixels, out.pitch};
  ForEachCellPair(cells, width, tables.glyph_height, out, draw, draw);
}

// The same walk for sheets of two kinds: each group of 8 pixels is the first kind's colour with
// the bits that differ in the second's put in where its mask says (groups of a row no multiple of
// 8 overlap, drawing the same bytes twice). Arithmetic on the cell's two colours, held in
// registers, costs the engine less than looking drawn pixels up.
template <int kWidth>
struct MaskDrawer {
  const FrameCells& cells;
  const IndexedTables& tables;
  int width;
  int groups;
  ptrdiff_t pitch;

  struct Source {
    const uint8_t* masks;
    v128_t first;   // the colour of number 0, four times
    v128_t change;  // its bits that differ in the colour of number 1
  };
  Source SourceOf(size_t x) const {
    const uint8_t* colours = tables.colours + static_cast<size_t>(cells.attributes[x] & 0x7F) * 64;
    const v128_t first = wasm_v128_load32_splat(colours);
    return {tables.group_masks + static_cast<size_t>(cells.glyphs[x]) * 32 *
                                     static_cast<size_t>(tables.glyph_height) *
                                     static_cast<size_t>(groups),
            first, wasm_v128_xor(first, wasm_v128_load32_splat(colours + 4))};
  }
  void Row(uint8_t* out, const uint8_t* masks, const Source& source) const {
    const int count = kWidth == 8 ? 1 : groups;
    for (int g = 0; g < count; ++g, masks += 32) {
      uint8_t* to = out + 4 * (kWidth == 8 ? 0 : g + 1 < groups ? 8 * g : width - 8);
      wasm_v128_store(
          to, wasm_v128_xor(source.first, wasm_v128_and(wasm_v128_load(masks), source.change)));
      wasm_v128_store(to + 16, wasm_v128_xor(source.first, wasm_v128_and(wasm_v128_load(masks + 16),
                                                                         source.change)));
    }
  }
  void operator()(uint8_t* tile, size_t left_cell, size_t right_cell) const {
    const ptrdiff_t tile_row_bytes = static_cast<ptrdiff_t>(width) * 4;
    const ptrdiff_t step = 32 * (kWidth == 8 ? 1 : groups);
    const Source left = SourceOf(left_cell), right = SourceOf(right_cell);
    const uint8_t* const end = left.masks + step * tables.glyph_height;
    for (const uint8_t *l = left.masks, *r = right.masks; l != end; l += step, r += step) {
      Row(tile, l, left);
      Row(tile + tile_row_bytes, r, right);
      tile += pitch;
    }
  }
  void operator()(uint8_t* tile, size_t cell) const {
    const ptrdiff_t step = 32 * (kWidth == 8 ? 1 : groups);
    const Source last = SourceOf(cell);
    const uint8_t* masks = last.masks;
    for (int k = 0; k < tables.glyph_height; ++k, tile += pitch, masks += step) {
      Row(tile, masks, last);
    }
  }
};

template <int kWidth>
void DrawMaskCells(const FrameCells& cells, PictureView out, const IndexedTables& tables) {
  const int width = kWidth != 0 ? kWidth : tables.glyph_width;
  const int groups = kWidth == 8 ? 1 : tables.row_groups;
  const MaskDrawer<kWidth> draw{cells, tables, width, groups, out.pitch};
  ForEachCellPair(cells, width, tables.glyph_height, out, draw, draw);
}

template <int kTables>
void DrawCellsOfAnyWidth(const FrameCells& cells, PictureView out, const IndexedTables& tables) {
  switch (tables.glyph_width) {
    case 8:
      return DrawCells<kTables, 8>(cells, out, tables);
    case 16:
      return DrawCells<kTables, 16>(cells, out, tables);
    default:
      return DrawCells<kTables, 0>(cells, out, tables);
  }
}

}  // namespace

void DrawIndexedWasmSimd(const FrameCells& cells, PictureView out, const IndexedTables& tables) {
  if (tables.group_masks != nullptr) {
    return tables.glyph_width == 8 ? DrawMaskCells<8>(cells, out, tables)
                                   : DrawMaskCells<0>(cells, out, tables);
  }
  switch ((tables.kind_count + 3) / 4) {
    case 0:
    case 1:
      return DrawCellsOfAnyWidth<1>(cells, out, tables);
    case 2:
      return DrawCellsOfAnyWidth<2>(cells, out, tables);
    case 3:
      return DrawCellsOfAnyWidth<3>(cells, out, tables);
    default:
      return DrawCellsOfAnyWidth<4>(cells, out, tables);
  }
}

}  // namespace glyphreel

#endif
