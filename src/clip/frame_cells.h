#pragma once
// One movie frame's cells and the walk over them that every way of drawing shares.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "clip/glyph_sheet.h"

namespace glyphreel {

// The cells of one frame, column-major as the frame store keeps them: the cell in column x and
// row y (counted from the top left) is at index x * rows + y of both planes.
struct FrameCells {
  const uint8_t* glyphs;
  const uint8_t* attributes;
  int columns;
  int rows;
};

// Cells side by side: `count` glyph codes and their attributes.
struct CellStretch {
  const uint8_t* glyphs;
  const uint8_t* attributes;
  size_t count;
};

// Hands every cell that may be drawn to `see`, one stretch after another: how what is prepared
// once learns which cells occur without the movie being held decoded.
using CellStretchWalk = std::function<void(const std::function<void(const CellStretch&)>& see)>;

// Calls draw(tile, glyph, attribute) once per cell, where tile is the first byte of the cell's
// bottom pixel row in `out`. Cells are visited from the bottom row of cells up (memory order:
// RGB32 rows are stored bottom-up, so the top row of the picture shows movie row 0) and left to
// right within a row.
template <typename DrawCell>
void ForEachCell(const FrameCells& cells, int glyph_width, int glyph_height, PictureView out,
                 DrawCell&& draw) {
  const ptrdiff_t tile_row_bytes = static_cast<ptrdiff_t>(glyph_width) * kBytesPerPixel;
  const ptrdiff_t cell_row_stride = static_cast<ptrdiff_t>(glyph_height) * out.pitch;
  for (int i = 0; i < cells.rows; ++i) {
    const size_t movie_row = static_cast<size_t>(cells.rows - 1 - i);
    uint8_t* tile = out.pixels + i * cell_row_stride;
    for (int j = 0; j < cells.columns; ++j, tile += tile_row_bytes) {
      const size_t x = static_cast<size_t>(j) * static_cast<size_t>(cells.rows) + movie_row;
      draw(tile, cells.glyphs[x], cells.attributes[x]);
    }
  }
}

}  // namespace glyphreel
