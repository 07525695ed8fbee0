/*
 * Makes the tiles in two passes and draws cells by adding them. The first pass marks which glyph
 * and colour pairs occur and counts them, so the pool is sized, or refused, before any tile is
 * made; the second fills each marked pair's tile and records its offset. The tables and the pool
 * become members only at the end, so a refused Prepare leaves the object empty. Draw only reads
 * them, and needs a Prepare that returned true and saw the cells' pairs.
 */
#include "clip/term_tiles.h"

#include <algorithm>
#include <utility>

#include "clip/cell_colours.h"
#include "clip/cpu_features.h"

#if defined(_MSC_VER)
#define GLYPHREEL_RESTRICT __restrict
#else
#define GLYPHREEL_RESTRICT __restrict__
#endif

namespace glyphreel {

namespace {

constexpr int kGlyphs = 256;
constexpr int kBackgrounds = 8;

// Writes one tile: `term(alpha, source byte, c)` for the colour bytes, `alpha_byte` for byte 3.
// Tile rows follow the glyph's memory rows, bottom first, with no gap between them.
template <typename Term>
void FillTile(const GlyphSheet& sheet, int glyph, uint8_t alpha_byte, uint8_t* tile, Term term) {
  // The source steps by the sheet's pitch, which need not equal a glyph's row, while `tile` just
  // runs on through the pool.
  const uint8_t* source_row = sheet.GlyphOrigin(glyph);
  for (int k = 0; k < sheet.glyph_height(); ++k, source_row += sheet.view().pitch) {
    const uint8_t* s = source_row;
    for (int l = 0; l < sheet.glyph_width(); ++l, s += kBytesPerPixel, tile += kBytesPerPixel) {
      for (int c = 0; c < 3; ++c) tile[c] = static_cast<uint8_t>(term(s[3], s[c], c));
      tile[3] = alpha_byte;
    }
  }
}

// kRowBytes 0 means "given at run time"; the common glyph widths get loops of fixed length,
// which the compiler turns into a few vector additions per tile row.
template <int kRowBytes>
inline void AddTile(uint8_t* GLYPHREEL_RESTRICT out, ptrdiff_t out_pitch,
                    const uint8_t* GLYPHREEL_RESTRICT foreground,
                    const uint8_t* GLYPHREEL_RESTRICT background, int rows, int row_bytes) {
  const int n = kRowBytes != 0 ? kRowBytes : row_bytes;
  for (int k = 0; k < rows; ++k) {
    // The cast drops nothing as long as the two terms of a byte add up to 255 at most.
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(foreground[i] + background[i]);
    out += out_pitch;
    foreground += n;
    background += n;
  }
}

}  // namespace

bool TermTiles::Prepare(const GlyphSheet& sheet, const uint32_t* palette, const uint8_t* glyphs,
                        const uint8_t* attributes, size_t cell_count, size_t memory_cap) {
  // The planes are handed to the general form as a single stretch.
  return Prepare(
      sheet, palette,
      [&](const auto& see) {
        see(CellStretch{glyphs, attributes, cell_count});
      },
      memory_cap);
}

bool TermTiles::Prepare(const GlyphSheet& sheet, const uint32_t* palette,
                        const CellStretchWalk& every_cell, size_t memory_cap) {
  *this = TermTiles();
  // Slots go by glyph, then colour: glyph 65 with foreground 7 is slot 65 x 16 + 7 = 1047, and
  // with background 1 it is 65 x 8 + 1 = 521.
  std::vector<uint32_t> foreground_tile(kGlyphs * kPaletteSize, kAbsent);
  std::vector<uint32_t> background_tile(kGlyphs * kBackgrounds, kAbsent);
  size_t tiles = 0;
  every_cell([&](const CellStretch& cells) {
    for (size_t x = 0; x < cells.count; ++x) {
      const uint8_t glyph = cells.glyphs[x], attribute = cells.attributes[x];
      uint32_t& f = foreground_tile[glyph * kPaletteSize + ForegroundIndex(attribute)];
      uint32_t& b = background_tile[glyph * kBackgrounds + BackgroundIndex(attribute)];
      // Counting comes before marking, so a pair seen again adds nothing: one glyph in two cells
      // with the same foreground but different backgrounds makes 1 + 2 = 3 tiles. The 0 is only a
      // mark until `fill` puts the real offset there.
      tiles += (f == kAbsent) + (b == kAbsent);
      f = b = 0;
    }
  });
  // Offsets into the pool are 32-bit.
  const uint64_t cap = std::min<uint64_t>(memory_cap, UINT32_MAX);
  const uint64_t tile_bytes = static_cast<uint64_t>(sheet.glyph_width()) *
                              static_cast<uint64_t>(sheet.glyph_height()) * kBytesPerPixel;
  // Both glyph sizes must be above zero, as this divides by their product. Dividing the cap also
  // keeps the product below from overflowing. A 64 x 64 glyph takes 16384 bytes, so the default
  // cap of 64 MiB allows 4096 tiles.
  if (tiles > cap / tile_bytes) return false;
  std::vector<uint8_t> pool(static_cast<size_t>(tiles * tile_bytes));
  // Shared by both calls of `fill`, so the background tiles follow the foreground ones in the
  // pool. It ends at the pool's size.
  uint32_t offset = 0;
  // Gives every wanted slot of `slots` (per_glyph colours a glyph) its tile, made by
  // term(colour bytes, alpha, source byte, c).
  const auto fill = [&](std::vector<uint32_t>& slots, int per_glyph, uint8_t alpha_byte,
                        auto term) {
    for (int g = 0; g < kGlyphs; ++g) {
      for (int i = 0; i < per_glyph; ++i) {
        uint32_t& slot = slots[g * per_glyph + i];
        if (slot == kAbsent) continue;
        uint32_t colour[3];
        for (int c = 0; c < 3; ++c) colour[c] = ColourByte(palette[i], c);
        FillTile(sheet, g, alpha_byte, &pool[offset],
                 [&](uint32_t alpha, uint32_t s, int c) { return term(colour, alpha, s, c); });
        slot = offset;
        offset += static_cast<uint32_t>(tile_bytes);
      }
    }
  };
  // Byte 3 is 255 here and 0 in the background tiles, so their sum is 255 in every drawn pixel.
  fill(foreground_tile, kPaletteSize, 255,
       [](const uint32_t* f, uint32_t alpha, uint32_t s, int c) {
         return ForegroundTerm(alpha, s, f[c]);
       });
  // The source byte goes unused, since this term depends on alpha and colour alone. Backgrounds
  // take the palette's first 8 entries.
  fill(background_tile, kBackgrounds, 0, [](const uint32_t* b, uint32_t alpha, uint32_t, int c) {
    return BackgroundTerm(alpha, b[c]);
  });
  glyph_width_ = sheet.glyph_width();
  glyph_height_ = sheet.glyph_height();
  foreground_tile_ = std::move(foreground_tile);
  background_tile_ = std::move(background_tile);
  pool_ = std::move(pool);
  prepared_ = true;
  return true;
}

size_t TermTiles::memory_bytes() const {
  return pool_.size() + (foreground_tile_.size() + background_tile_.size()) * sizeof(uint32_t);
}

template <int kRowBytes>
void TermTiles::DrawWithRowBytes(const FrameCells& cells, PictureView out) const {
  const int row_bytes = glyph_width_ * kBytesPerPixel;
  const int rows = glyph_height_;
  const uint8_t* pool = pool_.data();
  const uint32_t* foreground_tile = foreground_tile_.data();
  const uint32_t* background_tile = background_tile_.data();
  ForEachCell(cells, glyph_width_, glyph_height_, out,
              [=](uint8_t* tile, uint8_t glyph, uint8_t attribute) {
                // A pair that Prepare did not see still has kAbsent here, which is no offset into
                // the pool.
                const uint8_t* f =
                    pool + foreground_tile[glyph * kPaletteSize + ForegroundIndex(attribute)];
                const uint8_t* b =
                    pool + background_tile[glyph * kBackgrounds + BackgroundIndex(attribute)];
                AddTile<kRowBytes>(tile, out.pitch, f, b, rows, row_bytes);
              });
}

// The pointers lead into this object's vectors, so they hold only until the next Prepare or the
// object's end.
TermTables TermTiles::Tables() const {
  return {pool_.data(), foreground_tile_.data(), background_tile_.data(), glyph_width_,
          glyph_height_};
}

// `use_avx2` matters only where the AVX2 kernel is built; a WebAssembly SIMD build returns from
// its own kernel whatever the flag says.
void TermTiles::Draw(const FrameCells& cells, PictureView out, bool use_avx2) const {
#if GLYPHREEL_HAVE_AVX2_KERNELS
  if (use_avx2) return DrawTermTilesAvx2(cells, out, Tables());
#elif GLYPHREEL_HAVE_WASM_SIMD_KERNELS
  (void)use_avx2;
  return DrawTermTilesWasmSimd(cells, out, Tables());
#else
  (void)use_avx2;
#endif
  // Widths 8 and 16 give rows of 32 and 64 bytes fixed at compile time; other widths pass 0, and
  // the row length is taken at run time.
  switch (glyph_width_) {
    case 8:
      return DrawWithRowBytes<8 * kBytesPerPixel>(cells, out);
    case 16:
      return DrawWithRowBytes<16 * kBytesPerPixel>(cells, out);
    default:
      return DrawWithRowBytes<0>(cells, out);
  }
}

}  // namespace glyphreel
