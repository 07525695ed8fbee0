#pragma once
// The drawing of one movie frame written as plainly as it can be, pixel by pixel and case by
// case, to hold the fast renderer against. Shares no code with src/clip.
#include <cstdint>
#include <vector>

namespace glyphreel::cliptest {

// A picture in memory order (the bottom row first), 4 bytes a pixel, rows `pitch` bytes apart.
struct Picture {
  int width = 0;
  int height = 0;
  int pitch = 0;
  std::vector<uint8_t> bytes;
};

// Every cell of one frame, column-major (column x, row y at x * rows + y), rows from the top.
struct Cells {
  int columns = 0;
  int rows = 0;
  std::vector<uint8_t> glyphs;
  std::vector<uint8_t> attributes;
};

// The frame as the blend formula gives it: width glyph_width x columns, rows tight (pitch =
// width x 4).
Picture ReferenceDrawing(const Picture& tileset, int glyph_width, int glyph_height,
                         const std::vector<uint32_t>& palette, const Cells& cells);

}  // namespace glyphreel::cliptest
