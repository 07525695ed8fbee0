#include "clip/planar_drawing.h"

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glyphreel {

namespace {

#if defined(__SSE2__)
// One colour byte of four packed pixels (0 blue, 1 green, 2 red) in the low byte of each 32-bit
// lane.
template <int kShift>
inline __m128i ByteOfEach(__m128i pixels) {
  return _mm_and_si128(_mm_srli_epi32(pixels, kShift), _mm_set1_epi32(0xFF));
}

// Sixteen pixels' bytes of one colour, in order.
template <int kShift>
inline __m128i Sixteen(const __m128i (&pixels)[4]) {
  const __m128i low = _mm_packs_epi32(ByteOfEach<kShift>(pixels[0]), ByteOfEach<kShift>(pixels[1]));
  const __m128i high =
      _mm_packs_epi32(ByteOfEach<kShift>(pixels[2]), ByteOfEach<kShift>(pixels[3]));
  return _mm_packus_epi16(low, high);
}
#endif

}  // namespace

// The pointers never overlap, which lets the compiler take what is left of the row in
// vector-sized pieces without checking first.
void SplitPackedRow(const uint8_t* __restrict packed, uint8_t* __restrict red,
                    uint8_t* __restrict green, uint8_t* __restrict blue, int width) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 16 <= width; x += 16) {
    __m128i pixels[4];
    for (int q = 0; q < 4; ++q) {
      pixels[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + 4 * x + 16 * q));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + x), Sixteen<0>(pixels));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(green + x), Sixteen<8>(pixels));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(red + x), Sixteen<16>(pixels));
  }
#endif
  for (; x < width; ++x) {
    blue[x] = packed[4 * x];
    green[x] = packed[4 * x + 1];
    red[x] = packed[4 * x + 2];
  }
}

void DrawCellsPlanar(const CellRenderer& renderer, const FrameCells& cells, int glyph_width,
                     int glyph_height, const PlanarView& out) {
  const int width = glyph_width * cells.columns;
  const size_t row_bytes = static_cast<size_t>(width) * kBytesPerPixel;
  // One row of cells, packed, and its cells side by side (a one-row frame). Made for each
  // frame, not kept by each thread: a thread's own objects outlive a plug-in unloaded before the
  // host's threads end, and their destructors would then run code that is gone.
  std::vector<uint8_t> band(row_bytes * static_cast<size_t>(glyph_height));
  std::vector<uint8_t> row_cells(2 * static_cast<size_t>(cells.columns));
  uint8_t* const glyphs = row_cells.data();
  uint8_t* const attributes = glyphs + cells.columns;
  const PictureView packed{band.data(), static_cast<int>(row_bytes)};
  for (int i = 0; i < cells.rows; ++i) {
    for (int j = 0; j < cells.columns; ++j) {
      const size_t x = static_cast<size_t>(j) * static_cast<size_t>(cells.rows) + i;
      glyphs[j] = cells.glyphs[x];
      attributes[j] = cells.attributes[x];
    }
    renderer.Draw({glyphs, attributes, cells.columns, 1}, packed);
    // The band is stored bottom row first, as every packed picture is.
    for (int k = 0; k < glyph_height; ++k) {
      const ptrdiff_t y = static_cast<ptrdiff_t>(i) * glyph_height + k;
      SplitPackedRow(band.data() + static_cast<size_t>(glyph_height - 1 - k) * row_bytes,
                     out.planes[0] + y * out.strides[0], out.planes[1] + y * out.strides[1],
                     out.planes[2] + y * out.strides[2], width);
    }
  }
}

}  // namespace glyphreel
