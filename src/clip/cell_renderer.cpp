#include "clip/cell_renderer.h"

#include <cstring>

#include "clip/direct_drawing.h"

namespace glyphreel {

CellRenderer::CellRenderer(const GlyphSheet& sheet, const uint32_t* palette,
                           const uint8_t* glyph_plane, const uint8_t* attribute_plane,
                           size_t cell_count, size_t tile_memory_cap)
    : sheet_(sheet), palette_(palette) {
  tiles_.Prepare(sheet, palette, glyph_plane, attribute_plane, cell_count, tile_memory_cap);
}

void CellRenderer::Draw(const FrameCells& cells, PictureView out) const {
  if (tiles_.prepared()) {
    tiles_.Draw(cells, out);
  } else {
    DrawCellsDirect(sheet_, palette_, cells, out);
  }
}

void FillOpaqueBlack(PictureView out, int row_bytes, int rows) {
  const uint8_t black[kBytesPerPixel] = {0, 0, 0, 255};
  uint8_t* row = out.pixels;
  for (int y = 0; y < rows; ++y, row += out.pitch) {
    for (int x = 0; x + kBytesPerPixel <= row_bytes; x += kBytesPerPixel) {
      std::memcpy(row + x, black, kBytesPerPixel);
    }
  }
}

}  // namespace glyphreel
