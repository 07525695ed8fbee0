// The indexed drawing with WebAssembly's 128-bit SIMD: four numbers become four drawn pixels
// with one byte swizzle of the attribute's colours for every four kinds the glyphs hold. Built
// only for a WebAssembly target with SIMD (-msimd128); every other build leaves it empty.
#include "clip/cpu_features.h"
#include "clip/frame_cells.h"
#include "clip/indexed_glyphs.h"

#if GLYPHREEL_HAVE_WASM_SIMD_KERNELS
#include <wasm_simd128.h>

#include <cstring>

namespace glyphreel {

namespace {

// Pixels 4q to 4q + 3 of the numbers in `kinds` (byte p the number of pixel p). Table t holds
// colours 4t to 4t + 3; a swizzle gives 0 for an index outside its 16 bytes, so each number picks
// its colour from its own table and the others add nothing.
template <int kTables, int q>
inline v128_t FourPixels(v128_t kinds, const v128_t* tables) {
  constexpr int p = 4 * q;
  // Byte b of pixel p becomes 4 x kinds[p] + b.
  const v128_t spread = wasm_i8x16_shuffle(kinds, kinds, p, p, p, p, p + 1, p + 1, p + 1, p + 1,
                                           p + 2, p + 2, p + 2, p + 2, p + 3, p + 3, p + 3, p + 3);
  const v128_t index = wasm_i8x16_add(
      wasm_i8x16_shl(spread, 2), wasm_i8x16_const(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3));
  v128_t pixels = wasm_i8x16_swizzle(tables[0], index);
  for (int t = 1; t < kTables; ++t) {
    pixels = wasm_v128_or(
        pixels, wasm_i8x16_swizzle(tables[t], wasm_i8x16_sub(index, wasm_i8x16_splat(16 * t))));
  }
  return pixels;
}

template <int kTables>
inline v128_t FourPixelsAt(const uint8_t* kinds, const v128_t* tables) {
  return FourPixels<kTables, 0>(wasm_v128_load32_zero(kinds), tables);
}

// One glyph row of `width` pixels (kWidth when it is not 0). The common widths, 8 and 16, read
// their numbers at once. Other rows that are no multiple of 4 pixels end with a group that
// overlaps the one before it; rows shorter than 4 go pixel by pixel, so nothing is written past
// the row.
template <int kTables, int kWidth>
inline void DrawRow(uint8_t* out, const uint8_t* kinds, int width, const v128_t* tables,
                    const uint8_t* colours) {
  if (kWidth == 8) {
    const v128_t numbers = wasm_v128_load64_zero(kinds);
    wasm_v128_store(out, FourPixels<kTables, 0>(numbers, tables));
    wasm_v128_store(out + 16, FourPixels<kTables, 1>(numbers, tables));
    return;
  }
  if (kWidth == 16) {
    const v128_t numbers = wasm_v128_load(kinds);
    wasm_v128_store(out, FourPixels<kTables, 0>(numbers, tables));
    wasm_v128_store(out + 16, FourPixels<kTables, 1>(numbers, tables));
    wasm_v128_store(out + 32, FourPixels<kTables, 2>(numbers, tables));
    wasm_v128_store(out + 48, FourPixels<kTables, 3>(numbers, tables));
    return;
  }
  if (width < 4) {
    for (int l = 0; l < width; ++l) std::memcpy(out + 4 * l, colours + 4 * kinds[l], 4);
    return;
  }
  int l = 0;
  for (; l + 4 <= width; l += 4)
    wasm_v128_store(out + 4 * l, FourPixelsAt<kTables>(kinds + l, tables));
  if (l < width) {
    wasm_v128_store(out + 4 * (width - 4), FourPixelsAt<kTables>(kinds + width - 4, tables));
  }
}

template <int kTables, int kWidth>
void DrawCells(const FrameCells& cells, PictureView out, const IndexedTables& tables) {
  const int width = kWidth != 0 ? kWidth : tables.glyph_width;
  const int height = tables.glyph_height;
  const ptrdiff_t pitch = out.pitch;
  const size_t glyph_pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  ForEachCell(cells, width, height, out, [&](uint8_t* tile, uint8_t glyph, uint8_t attribute) {
    const uint8_t* kind = tables.kinds + glyph * glyph_pixels;
    const uint8_t* colours = tables.colours + (attribute & 0x7F) * 64;
    v128_t parts[kTables];
    for (int t = 0; t < kTables; ++t) parts[t] = wasm_v128_load(colours + 16 * t);
    for (int k = 0; k < height; ++k, tile += pitch, kind += width) {
      DrawRow<kTables, kWidth>(tile, kind, width, parts, colours);
    }
  });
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
