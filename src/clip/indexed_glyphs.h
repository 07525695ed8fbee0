#pragma once
// The fastest way to draw, for sheets made of few distinct pixels, as the game's own fonts are
// (transparent, white, perhaps a grey): every pixel of every glyph block is replaced by the
// number of its kind, at most 16 kinds (all fully transparent pixels are one kind, whatever
// their colour bytes). For each of the 128 attributes that differ in drawing (bit 7 means
// nothing) the drawn pixel of every kind is computed once with the blend formula, so a cell is
// drawn by looking its glyph's numbers up in its attribute's 16 colours: exact by construction.
//
// Memory: one byte per glyph pixel (256 x glyph width x glyph height, a quarter of the grid's
// bytes) and 8 KiB of colours, whatever the movie.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clip/frame_cells.h"
#include "clip/glyph_sheet.h"
#include "clip/planar_view.h"

namespace glyphreel {

// What the drawing kernels read; rows of each glyph's numbers in the sheet's memory order.
struct IndexedTables {
  const uint8_t* kinds;    // glyph g's numbers start at g x glyph width x glyph height
  const uint8_t* colours;  // attribute a's 16 drawn pixels (B, G, R, A) start at a x 64
  // The same colours by plane: attribute a's 16 red bytes start at a x 48, then its 16 green
  // and its 16 blue bytes.
  const uint8_t* plane_colours;
  int glyph_width;
  int glyph_height;
  int kind_count;
  // Only with GLYPHREEL_HAVE_WASM_SIMD_KERNELS (else null): each number n as the four bytes
  // 4n, 4n + 1, 4n + 2, 4n + 3, the byte indices of its colour, in the order of `kinds`.
  const uint8_t* colour_indices;
  // Only there too, and only for sheets of at most 2 kinds with glyphs at least 8 wide (else
  // null): each glyph row cut into `row_groups` groups of 8 pixels (the last one ending at the
  // row's end, so overlapping the one before when the width is no multiple of 8), each group as
  // 32 bytes, four 255s for a pixel of number 1 and four 0s for one of number 0, glyph g's groups
  // starting at 32 x g x glyph height x row_groups.
  const uint8_t* group_masks;
  int row_groups;
};

class IndexedGlyphs {
 public:
  static constexpr int kMaxKinds = 16;

  // Returns false and holds nothing when the sheet's glyph blocks hold more than 16 kinds of
  // pixel or the numbers would need more than `memory_cap` bytes. The sheet must hold all 256
  // glyphs and the palette have 16 entries; neither is kept.
  bool Prepare(const GlyphSheet& sheet, const uint32_t* palette, size_t memory_cap);

  bool prepared() const { return !kinds_.empty(); }
  int kind_count() const { return kind_count_; }
  size_t memory_bytes() const;

  // With `use_avx2` the vector kernel draws; the caller has checked CpuHasAvx2().
  void Draw(const FrameCells& cells, PictureView out, bool use_avx2) const;
  // Draws into red, green and blue planes, rows top first, and returns true where a vector
  // kernel can (AVX2, glyphs 8 or 16 pixels wide); else draws nothing and returns false.
  bool DrawPlanar(const FrameCells& cells, const PlanarView& out, bool use_avx2) const;

 private:
  struct alignas(32) AttributeColours {
    uint8_t bytes[kMaxKinds * 4];
  };
  struct alignas(16) AttributePlanes {
    uint8_t bytes[3][kMaxKinds];
  };

  IndexedTables Tables() const;
  void PrepareMasks(size_t memory_cap);

  int glyph_width_ = 0;
  int glyph_height_ = 0;
  int kind_count_ = 0;
  std::vector<uint8_t> kinds_;
  std::vector<uint8_t> colour_indices_;
  std::vector<uint8_t> group_masks_;
  std::vector<AttributeColours> colours_;
  std::vector<AttributePlanes> planes_;
};

// The vector kernel (only where GLYPHREEL_HAVE_AVX2_KERNELS), in a file of its own.
void DrawIndexedAvx2(const FrameCells& cells, PictureView out, const IndexedTables& tables);
// Its planar kernel (planar_avx2.cpp), for glyphs 8 or 16 pixels wide.
void DrawIndexedPlanarAvx2(const FrameCells& cells, const PlanarView& out,
                           const IndexedTables& tables);
// The same for WebAssembly with SIMD (only where GLYPHREEL_HAVE_WASM_SIMD_KERNELS).
void DrawIndexedWasmSimd(const FrameCells& cells, PictureView out, const IndexedTables& tables);

}  // namespace glyphreel
