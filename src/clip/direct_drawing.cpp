/*
 * Computes each output pixel from the sheet's bytes and the cell's two palette colours, keeping
 * nothing between calls. ForEachCell supplies the tile and the codes, and the callback steps sheet
 * rows and output rows upwards together, as both are stored bottom-up.
 */
#include "clip/direct_drawing.h"

#include "clip/cell_colours.h"

namespace glyphreel {

void DrawCellsDirect(const GlyphSheet& sheet, const uint32_t* palette, const FrameCells& cells,
                     PictureView out) {
  const int width = sheet.glyph_width();
  const int height = sheet.glyph_height();
  const ptrdiff_t source_pitch = sheet.view().pitch;
  ForEachCell(cells, width, height, out, [&](uint8_t* tile, uint8_t glyph, uint8_t attribute) {
    // The colours are split into bytes once per cell, not once per pixel.
    const uint32_t foreground = palette[ForegroundIndex(attribute)];
    const uint32_t background = palette[BackgroundIndex(attribute)];
    uint32_t f[3];
    uint32_t b[3];
    for (int c = 0; c < 3; ++c) {
      f[c] = ColourByte(foreground, c);
      b[c] = ColourByte(background, c);
    }
    const uint8_t* source_row = sheet.GlyphOrigin(glyph);
    uint8_t* row = tile;
    for (int k = 0; k < height; ++k, source_row += source_pitch, row += out.pitch) {
      const uint8_t* s = source_row;
      uint8_t* d = row;
      for (int l = 0; l < width; ++l, s += kBytesPerPixel, d += kBytesPerPixel) {
        const uint32_t alpha = s[3];
        for (int c = 0; c < 3; ++c) {
          // With alpha 128, source 255, foreground 200 and background 100, the terms truncate to
          // 100 and 49, so the byte is 149.
          d[c] =
              static_cast<uint8_t>(ForegroundTerm(alpha, s[c], f[c]) + BackgroundTerm(alpha, b[c]));
        }
        d[3] = 255;
      }
    }
  });
}

}  // namespace glyphreel
