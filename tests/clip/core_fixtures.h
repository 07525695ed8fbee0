#pragma once
// Small pictures and cell grids for the renderer's tests, and the renderer run on them with its
// output checked for writes past the rows.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reference_drawing.h"

namespace glyphreel::cliptest {

struct Pixel {
  uint8_t b, g, r, a;
};

// A width x height RGB32 picture with `padding` extra bytes per row; pixel(x, y) gives the
// pixel at x of memory row y (y = 0 is the bottom of the picture).
Picture MakeSheet(int width, int height, int padding,
                  const std::function<Pixel(int x, int y)>& pixel);

// Cells of a columns x rows frame, cell(x, y) giving {glyph, attribute} for column x, row y.
Cells MakeCells(int columns, int rows, const std::function<std::pair<int, int>(int, int)>& cell);

// Which way the renderer draws: indexed glyphs (the sheet has at most 16 kinds of pixel), term
// tiles, or straight from the sheet; the first two with the vector kernels where the processor
// has them, or with the portable ones.
enum class Path { kIndexed, kIndexedPortable, kTiles, kTilesPortable, kDirect };
std::string PathName(Path path);
bool IsIndexed(Path path);

// Draws `cells` with the renderer into a picture whose rows have `padding` bytes of sentinels
// after them; fails the test if a sentinel changed. Returns the picture with tight rows.
Picture RenderWith(Path path, const Picture& sheet, int glyph_width, int glyph_height,
                   const std::vector<uint32_t>& palette, const Cells& cells, int padding = 8);

// `cells` drawn over a picture that shows `shown` (a frame of the same size, drawn whole first),
// passing over the cells the two share; checked and returned as above.
Picture RenderOverWith(Path path, const Picture& sheet, int glyph_width, int glyph_height,
                       const std::vector<uint32_t>& palette, const Cells& shown, const Cells& cells,
                       int padding = 8);

// The same drawn into red, green and blue planes with `padding` sentinels after each row, checked
// as above, and returned as the packed picture they make.
Picture RenderPlanarWith(Path path, const Picture& sheet, int glyph_width, int glyph_height,
                         const std::vector<uint32_t>& palette, const Cells& cells, int padding = 8);

// Empty when equal, else where the first difference is.
std::string FirstDifference(const Picture& actual, const Picture& expected);

}  // namespace glyphreel::cliptest
