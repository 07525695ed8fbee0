#pragma once
// Draws movie frames as RGB32 pictures, the fastest way that fits, all giving the same bytes:
// indexed glyphs when the sheet has at most 16 kinds of pixel (the game's fonts), else term
// tiles when they fit the memory cap, else straight from the sheet.
#include <cstddef>
#include <cstdint>

#include "clip/frame_cells.h"
#include "clip/glyph_sheet.h"
#include "clip/indexed_glyphs.h"
#include "clip/planar_view.h"
#include "clip/term_tiles.h"

namespace glyphreel {

enum class DrawingWay { kIndexed, kTermTiles, kDirect };

// Which ways the renderer may take, for tests and benchmarks; the defaults are the fastest.
struct RendererChoice {
  bool indexed = true;
  // For the indexed numbers and for the term tiles, each.
  size_t memory_cap = TermTiles::kDefaultMemoryCap;
  // AVX2 kernels where the processor has them.
  bool vector_kernels = true;
};

class CellRenderer {
 public:
  // The sheet's pixels and the 16-entry palette are read on every Draw, so both must outlive the
  // renderer; the planes (`cell_count` bytes each, every frame of the movie) are read only here.
  // The sheet must hold all 256 glyphs.
  CellRenderer(const GlyphSheet& sheet, const uint32_t* palette, const uint8_t* glyph_plane,
               const uint8_t* attribute_plane, size_t cell_count,
               const RendererChoice& choice = RendererChoice());
  // The same with the cells handed over by `every_cell`, which is called (once) only when the
  // term tiles are the way to draw.
  CellRenderer(const GlyphSheet& sheet, const uint32_t* palette, const CellStretchWalk& every_cell,
               const RendererChoice& choice = RendererChoice());

  // Draws cells of the planes given at construction into columns x rows tiles of `out`.
  // Reads only the renderer's state: any number of threads may draw at once.
  void Draw(const FrameCells& cells, PictureView out) const;
  // The same picture into red, green and blue planes, rows top first.
  void DrawPlanar(const FrameCells& cells, const PlanarView& out) const;

  DrawingWay way() const { return way_; }
  bool uses_vector_kernels() const { return use_avx2_; }
  size_t memory_bytes() const { return indexed_.memory_bytes() + tiles_.memory_bytes(); }

 private:
  GlyphSheet sheet_;
  const uint32_t* palette_;
  IndexedGlyphs indexed_;
  TermTiles tiles_;
  DrawingWay way_ = DrawingWay::kDirect;
  bool use_avx2_ = false;
};

// Fills `rows` rows of `row_bytes` bytes with opaque black (0, 0, 0, 255), leaving the bytes
// between each row's end and the pitch alone.
void FillOpaqueBlack(PictureView out, int row_bytes, int rows);

}  // namespace glyphreel
