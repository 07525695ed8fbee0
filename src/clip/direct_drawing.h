#pragma once
// Draws cells straight from the tileset and the palette, pixel by pixel. The fallback when the
// prepared tiles would take too much memory, and the simplest statement of the drawing.
#include <cstdint>

#include "clip/frame_cells.h"
#include "clip/glyph_sheet.h"

namespace glyphreel {

// Fills width x height pixels of `out` (glyph size times the cell grid), alpha 255 everywhere.
// `palette` has 16 entries; the sheet must hold all 256 glyphs.
void DrawCellsDirect(const GlyphSheet& sheet, const uint32_t* palette, const FrameCells& cells,
                     PictureView out);

}  // namespace glyphreel
