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
  // The cells the picture already shows, laid out alike, or null. A cell the same in both
  // (glyph and attribute) is left as it is drawn, so only the cells that changed are drawn.
  const uint8_t* shown_glyphs = nullptr;
  const uint8_t* shown_attributes = nullptr;
  // With cells shown: a byte for each movie row, 0 when none of its cells changed (as
  // MarkChangedRows finds), so that such a row is passed over whole; or null.
  const uint8_t* changed_rows = nullptr;
};

// Sets changed_rows[y] to 1 where a cell of movie row y differs from the one shown, else 0 (all
// 0 when no cells are shown). Looks at the planes in memory order, a block at a time, and at a
// block's cells one by one only when something in it changed: a frame in order changes few.
inline void MarkChangedRows(const FrameCells& cells, uint8_t* changed_rows) {
  const size_t rows = static_cast<size_t>(cells.rows);
  const size_t count = static_cast<size_t>(cells.columns) * rows;
  for (size_t y = 0; y < rows; ++y) changed_rows[y] = 0;
  if (cells.shown_glyphs == nullptr || cells.shown_attributes == nullptr) return;
  constexpr size_t kBlock = 64;
  for (size_t at = 0; at < count; at += kBlock) {
    const size_t end = count - at < kBlock ? count : at + kBlock;
    uint8_t differ = 0;
    for (size_t x = at; x < end; ++x) {
      differ |= static_cast<uint8_t>((cells.glyphs[x] ^ cells.shown_glyphs[x]) |
                                     (cells.attributes[x] ^ cells.shown_attributes[x]));
    }
    if (differ == 0) continue;
    for (size_t x = at; x < end; ++x) {
      if (cells.glyphs[x] != cells.shown_glyphs[x] ||
          cells.attributes[x] != cells.shown_attributes[x]) {
        changed_rows[x % rows] = 1;
      }
    }
  }
}

// Cells side by side: `count` glyph codes and their attributes.
struct CellStretch {
  const uint8_t* glyphs;
  const uint8_t* attributes;
  size_t count;
};

// Hands every cell that may be drawn to `see`, one stretch after another: how what is prepared
// once learns which cells occur without the movie being held decoded.
using CellStretchWalk = std::function<void(const std::function<void(const CellStretch&)>& see)>;

#if defined(__GNUC__)
#define GLYPHREEL_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define GLYPHREEL_ALWAYS_INLINE inline
#endif

// The one walk over a frame's cells, by neighbours: pair(tile, left, right) for two cells side
// by side and one(tile, cell) for the odd last cell of a row, where left, right and cell index
// the planes and tile is the first byte of the (left) cell's bottom pixel row in `out`. Cells
// are visited from the bottom row of cells up (memory order: RGB32 rows are stored bottom-up, so
// the top row of the picture shows movie row 0) and left to right within a row. The vector
// kernels draw neighbours together, so that the two halves of an output cache line are written
// one right after the other when glyphs are 8 pixels wide; always inlined, so that a kernel's
// own drawing is inlined into it. With cells already shown, a pair both of whose cells are
// unchanged is passed over (a pair with one changed cell is drawn whole: the same bytes again).
template <typename DrawPair, typename DrawOne>
GLYPHREEL_ALWAYS_INLINE void ForEachCellPair(const FrameCells& cells, int glyph_width,
                                             int glyph_height, PictureView out, DrawPair&& pair,
                                             DrawOne&& one) {
  const ptrdiff_t tile_row_bytes = static_cast<ptrdiff_t>(glyph_width) * kBytesPerPixel;
  const ptrdiff_t cell_row_stride = static_cast<ptrdiff_t>(glyph_height) * out.pitch;
  const size_t column_stride = static_cast<size_t>(cells.rows);
  const uint8_t* const shown_glyphs = cells.shown_glyphs;
  const uint8_t* const shown_attributes = cells.shown_attributes;
  const uint8_t* const changed_rows = cells.changed_rows;
  const auto changed = [&](size_t x) {
    return cells.glyphs[x] != shown_glyphs[x] || cells.attributes[x] != shown_attributes[x];
  };
  // Two copies of the loop, so that a full draw tests nothing per cell.
  const bool every_cell = shown_glyphs == nullptr || shown_attributes == nullptr;
  for (int i = 0; i < cells.rows; ++i) {
    const size_t movie_row = static_cast<size_t>(cells.rows - 1 - i);
    if (!every_cell && changed_rows != nullptr && changed_rows[movie_row] == 0) continue;
    uint8_t* tile = out.pixels + i * cell_row_stride;
    int j = 0;
    if (every_cell) {
      for (; j + 1 < cells.columns; j += 2, tile += 2 * tile_row_bytes) {
        const size_t x = static_cast<size_t>(j) * column_stride + movie_row;
        pair(tile, x, x + column_stride);
      }
    } else {
      for (; j + 1 < cells.columns; j += 2, tile += 2 * tile_row_bytes) {
        const size_t x = static_cast<size_t>(j) * column_stride + movie_row;
        if (changed(x) || changed(x + column_stride)) pair(tile, x, x + column_stride);
      }
    }
    if (j < cells.columns) {
      const size_t x = static_cast<size_t>(j) * column_stride + movie_row;
      if (every_cell || changed(x)) one(tile, x);
    }
  }
}

// The same walk a cell at a time: draw(tile, glyph, attribute) once per cell.
template <typename DrawCell>
void ForEachCell(const FrameCells& cells, int glyph_width, int glyph_height, PictureView out,
                 DrawCell&& draw) {
  const ptrdiff_t tile_row_bytes = static_cast<ptrdiff_t>(glyph_width) * kBytesPerPixel;
  const auto one = [&](uint8_t* tile, size_t x) {
    draw(tile, cells.glyphs[x], cells.attributes[x]);
  };
  ForEachCellPair(
      cells, glyph_width, glyph_height, out,
      [&](uint8_t* tile, size_t left, size_t right) {
        one(tile, left);
        one(tile + tile_row_bytes, right);
      },
      one);
}

}  // namespace glyphreel
