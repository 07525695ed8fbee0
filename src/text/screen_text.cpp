/*
 * Reads a column-major glyph plane across its rows as UTF-8 text, and looks up the two colours a
 * cell's attribute picks from the palette.
 */
#include "text/screen_text.h"

#include "clip/cell_colours.h"
#include "text/code_page_437.h"

namespace glyphreel {

std::string RowText(const GlyphGrid& grid, int row) {
  std::string text;
  text.reserve(static_cast<size_t>(grid.columns));
  const size_t stride = static_cast<size_t>(grid.rows);
  // Neighbours in a row lie `rows` bytes apart: with 25 rows, row 2 is read from bytes 2, 27, 52
  // and so on.
  const uint8_t* cell = grid.glyphs + row;
  for (int x = 0; x < grid.columns; ++x, cell += stride) AppendCp437AsUtf8(*cell, text);
  return text;
}

std::vector<std::string> ScreenRows(const GlyphGrid& grid) {
  std::vector<std::string> rows;
  rows.reserve(static_cast<size_t>(grid.rows));
  for (int y = 0; y < grid.rows; ++y) rows.push_back(RowText(grid, y));
  return rows;
}

CellColours ColoursOf(uint8_t attribute, const std::vector<uint32_t>& palette) {
  // The drawing reads only the low three bytes of an entry.
  return {palette[static_cast<size_t>(ForegroundIndex(attribute))] & 0xFFFFFF,
          palette[static_cast<size_t>(BackgroundIndex(attribute))] & 0xFFFFFF};
}

}  // namespace glyphreel
