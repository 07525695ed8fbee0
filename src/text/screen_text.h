#pragma once
// What a frame's screen says: its rows as text, and each cell's two colours from the palette.
#include <cstdint>
#include <string>
#include <vector>

namespace glyphreel {

// A frame's glyph plane as the frame store keeps it: column-major, the cell in column x and row
// y at x * rows + y.
struct GlyphGrid {
  const uint8_t* glyphs;
  int columns;
  int rows;
};

// Row `row` (0 the top) as UTF-8: exactly `columns` characters, one a cell.
std::string RowText(const GlyphGrid& grid, int row);

// Every row, top first.
std::vector<std::string> ScreenRows(const GlyphGrid& grid);

// A cell's colours, each 0xRRGGBB, as the drawing takes them from the palette (16 entries).
struct CellColours {
  uint32_t foreground;
  uint32_t background;
};
CellColours ColoursOf(uint8_t attribute, const std::vector<uint32_t>& palette);

}  // namespace glyphreel
