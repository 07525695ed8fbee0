#pragma once
// Movie frames drawn as three planes, red, green and blue, rows top first, as the VapourSynth
// core stores RGB24. Each row of cells is drawn into a small packed band, which stays in the
// processor's cache, and split into the planes straight away: the planes get exactly the bytes
// of the packed picture, at little more than the packed drawing's cost.
#include <cstddef>
#include <cstdint>

#include "clip/cell_renderer.h"
#include "clip/frame_cells.h"
#include "clip/planar_view.h"

namespace glyphreel {

// Draws `cells` with `renderer` (glyphs of glyph_width x glyph_height pixels) into `out` by bands:
// what the renderer does where no planar kernel fits. Any number of threads may draw at once.
void DrawCellsPlanar(const CellRenderer& renderer, const FrameCells& cells, int glyph_width,
                     int glyph_height, const PlanarView& out);

// One row of B, G, R, A pixels into its three planes.
void SplitPackedRow(const uint8_t* packed, uint8_t* red, uint8_t* green, uint8_t* blue, int width);

}  // namespace glyphreel
