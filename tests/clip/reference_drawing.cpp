/*
 * Walks the output picture pixel by pixel, tracing each back to its movie cell and from there to
 * one pixel of the glyph sheet, then blends that with the cell's two palette colours. Sheet and
 * picture both keep their bottom row first, while movie rows and glyph numbers count from the top,
 * so both are flipped.
 */
#include "reference_drawing.h"

#include <cstddef>

namespace glyphreel::cliptest {

namespace {

uint32_t Byte(uint32_t colour, int c) { return (colour >> (8 * c)) & 0xFF; }

// Each quotient is truncated separately: alpha 128, s 200, f 100, b 50 gives 39 + 24 = 63, where
// one shared division would give 64.
uint8_t Blend(uint32_t alpha, uint32_t s, uint32_t f, uint32_t b) {
  if (alpha == 0) return static_cast<uint8_t>(b);
  if (alpha == 255) return static_cast<uint8_t>(s * f / 255);
  return static_cast<uint8_t>((alpha * s * f) / 65025 + ((255 - alpha) * b) / 255);
}

}  // namespace

// The palette needs 16 entries, and the grid must hold every glyph used, or the source row goes
// negative.
Picture ReferenceDrawing(const Picture& tileset, int glyph_width, int glyph_height,
                         const std::vector<uint32_t>& palette, const Cells& cells) {
  const int row_size = tileset.width * 4;
  const int grid_columns = (row_size / 4) / glyph_width;
  const int grid_rows = tileset.height / glyph_height;
  Picture out;
  out.width = cells.columns * glyph_width;
  out.height = cells.rows * glyph_height;
  out.pitch = out.width * 4;
  out.bytes.assign(static_cast<size_t>(out.pitch) * out.height, 0);
  for (int y = 0; y < out.height; ++y) {   // memory row, the bottom of the picture first
    for (int x = 0; x < out.width; ++x) {  // pixel within the row
      const int i = y / glyph_height;      // row of cells counted from the bottom
      const int k = y % glyph_height;      // pixel row within the tile, memory order
      const int j = x / glyph_width;       // movie column
      const int l = x % glyph_width;       // pixel within the tile row
      const int r = cells.rows - 1 - i;    // movie row
      const size_t cell = static_cast<size_t>(j) * cells.rows + r;
      const int g = cells.glyphs[cell];
      const int a = cells.attributes[cell];
      // Bit 7 is ignored: 0x47 and 0xC7 both pick foreground 15, background 0.
      const uint32_t background = palette[(a >> 3) & 7];
      const uint32_t foreground = (a & 64) != 0 ? palette[(a & 7) + 8] : palette[a & 7];
      // With 16 x 16 glyphs on a 256 x 256 sheet, glyph 65 starts at row (15 - 4) * 16 = 176, byte
      // 64.
      const int source_row = (grid_rows - 1 - g / grid_columns) * glyph_height + k;
      const int source_byte = (g % grid_columns) * glyph_width * 4 + l * 4;
      const uint8_t* s =
          &tileset.bytes[static_cast<size_t>(source_row) * tileset.pitch + source_byte];
      uint8_t* d = &out.bytes[static_cast<size_t>(y) * out.pitch + x * 4];
      for (int c = 0; c < 3; ++c)
        d[c] = Blend(s[3], s[c], Byte(foreground, c), Byte(background, c));
      d[3] = 255;
    }
  }
  return out;
}

}  // namespace glyphreel::cliptest
