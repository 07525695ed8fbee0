/*
 * Settles at construction which of three ways will draw the cells, then sends every later draw
 * down it. Given whole planes, the constructor wraps them as a walk of one stretch and delegates
 * to the other, where a Prepare that returns false passes the choice on; if neither succeeds, way_
 * keeps its default, kDirect. Drawing changes no member.
 */
#include "clip/cell_renderer.h"

#include <cstring>

#include "clip/cpu_features.h"
#include "clip/direct_drawing.h"
#include "clip/planar_drawing.h"

namespace glyphreel {

CellRenderer::CellRenderer(const GlyphSheet& sheet, const uint32_t* palette,
                           const uint8_t* glyph_plane, const uint8_t* attribute_plane,
                           size_t cell_count, const RendererChoice& choice)
    : CellRenderer(
          sheet, palette,
          [&](const auto& see) {
            see(CellStretch{glyph_plane, attribute_plane, cell_count});
          },
          choice) {}

CellRenderer::CellRenderer(const GlyphSheet& sheet, const uint32_t* palette,
                           const CellStretchWalk& every_cell, const RendererChoice& choice)
    : sheet_(sheet), palette_(palette) {
  use_avx2_ = choice.vector_kernels && CpuHasAvx2();
  if (choice.indexed && indexed_.Prepare(sheet, palette, choice.memory_cap)) {
    way_ = DrawingWay::kIndexed;
  } else if (tiles_.Prepare(sheet, palette, every_cell, choice.memory_cap)) {
    way_ = DrawingWay::kTermTiles;
  }
}

void CellRenderer::Draw(const FrameCells& cells, PictureView out) const {
  switch (way_) {
    case DrawingWay::kIndexed:
      return indexed_.Draw(cells, out, use_avx2_);
    case DrawingWay::kTermTiles:
      return tiles_.Draw(cells, out, use_avx2_);
    case DrawingWay::kDirect:
      return DrawCellsDirect(sheet_, palette_, cells, out);
  }
}

void CellRenderer::DrawPlanar(const FrameCells& cells, const PlanarView& out) const {
  // The indexed way can decline by returning false; the cells then take the same general route as
  // the other two ways.
  if (way_ == DrawingWay::kIndexed && indexed_.DrawPlanar(cells, out, use_avx2_)) return;
  DrawCellsPlanar(*this, cells, sheet_.glyph_width(), sheet_.glyph_height(), out);
}

void FillOpaqueBlack(PictureView out, int row_bytes, int rows) {
  const uint8_t black[kBytesPerPixel] = {0, 0, 0, 255};
  uint8_t* row = out.pixels;
  for (int y = 0; y < rows; ++y, row += out.pitch) {
    // A tail shorter than one pixel stays unwritten: with row_bytes 10, x takes 0 and 4, and bytes
    // 8 and 9 are left alone.
    for (int x = 0; x + kBytesPerPixel <= row_bytes; x += kBytesPerPixel) {
      std::memcpy(row + x, black, kBytesPerPixel);
    }
  }
}

}  // namespace glyphreel
