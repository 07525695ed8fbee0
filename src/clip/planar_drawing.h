#pragma once
// Movie frames drawn as three planes, red, green and blue, rows top first, as the VapourSynth
// core stores RGB24. Each row of cells is drawn into a small packed band, which stays in the
// processor's cache, and split into the planes straight away: the planes get exactly the bytes
// of the packed picture, at little more than the packed drawing's cost.
#include <cstddef>
#include <cstdint>

#include "clip/cell_renderer.h"
#include "clip/frame_cells.h"

namespace glyphreel {

// Three planes of the picture's width x height, plane 0 red, 1 green, 2 blue; a stride is the
// distance in bytes from one row's start to the next's.
struct PlanarView {
  uint8_t* planes[3];
  ptrdiff_t strides[3];
};

// Draws `cells` with `renderer` (glyphs of glyph_width x glyph_height pixels) into `out`. Any
// number of threads may draw at once.
void DrawCellsPlanar(const CellRenderer& renderer, const FrameCells& cells, int glyph_width,
                     int glyph_height, const PlanarView& out);

// One row of B, G, R, A pixels into its three planes.
void SplitPackedRow(const uint8_t* packed, uint8_t* red, uint8_t* green, uint8_t* blue, int width);

}  // namespace glyphreel
