#pragma once
// Draws movie frames as RGB32 pictures: with the prepared term tiles when they fit their memory
// cap, straight from the tileset otherwise. Both ways give the same bytes.
#include <cstddef>
#include <cstdint>

#include "clip/frame_cells.h"
#include "clip/glyph_sheet.h"
#include "clip/term_tiles.h"

namespace glyphreel {

class CellRenderer {
 public:
  // The sheet's pixels and the 16-entry palette are read on every Draw, so both must outlive the
  // renderer; the planes (`cell_count` bytes each, every frame of the movie) are read only here.
  // The sheet must hold all 256 glyphs.
  CellRenderer(const GlyphSheet& sheet, const uint32_t* palette, const uint8_t* glyph_plane,
               const uint8_t* attribute_plane, size_t cell_count,
               size_t tile_memory_cap = TermTiles::kDefaultMemoryCap);

  // Draws cells of the planes given at construction into columns x rows tiles of `out`.
  // Reads only the renderer's state: any number of threads may draw at once.
  void Draw(const FrameCells& cells, PictureView out) const;

  bool uses_tiles() const { return tiles_.prepared(); }
  size_t tile_memory_bytes() const { return tiles_.memory_bytes(); }

 private:
  GlyphSheet sheet_;
  const uint32_t* palette_;
  TermTiles tiles_;
};

// Fills `rows` rows of `row_bytes` bytes with opaque black (0, 0, 0, 255), leaving the bytes
// between each row's end and the pitch alone.
void FillOpaqueBlack(PictureView out, int row_bytes, int rows);

}  // namespace glyphreel
