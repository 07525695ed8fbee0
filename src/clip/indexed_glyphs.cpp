/*
 * Turns the pixels of a glyph sheet into small numbers, one per distinct pixel value, and works
 * out beforehand how each number looks under each of 128 attributes, so that drawing a cell is
 * table lookups without blending. Prepare builds the tables and must have returned true before
 * anything is drawn. Tables lends them as raw pointers to the vector kernels, while Draw takes the
 * kernel the build and processor offer, or else a plain loop over the same numbers and colours.
 */
#include "clip/indexed_glyphs.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "clip/cell_colours.h"
#include "clip/cpu_features.h"

namespace glyphreel {

namespace {

constexpr int kGlyphs = 256;
// Drawing masks the attribute with 0x7F, so attribute 0x87 uses the colours of 0x07.
constexpr int kDrawnAttributes = 128;
// The vector kernel reads the numbers 8 at a time, also from a glyph row shorter than 8.
constexpr size_t kReadAhead = 16;
// The WebAssembly kernel keeps each number's four colour byte indices beside it.
constexpr size_t kBytesPerNumber = GLYPHREEL_HAVE_WASM_SIMD_KERNELS ? 5 : 1;

// All fully transparent pixels draw the same (the background), so they share one key.
uint32_t KindKey(const uint8_t* pixel) {
  // Key 0 cannot clash with a visible pixel, whose nonzero alpha fills the top byte.
  if (pixel[3] == 0) return 0;
  return uint32_t{pixel[0]} | uint32_t{pixel[1]} << 8 | uint32_t{pixel[2]} << 16 |
         uint32_t{pixel[3]} << 24;
}

}  // namespace

// Starts from an empty object and fills the members only once the whole sheet has been numbered,
// so a false return leaves no half-built tables.
bool IndexedGlyphs::Prepare(const GlyphSheet& sheet, const uint32_t* palette, size_t memory_cap) {
  *this = IndexedGlyphs();
  const size_t glyph_pixels =
      static_cast<size_t>(sheet.glyph_width()) * static_cast<size_t>(sheet.glyph_height());
  // The first test keeps the subtraction from wrapping, and dividing the cap avoids multiplying by
  // 256. With one byte per number, 16 x 16 glyphs need 256 <= (cap - 16) / 256, a cap of at least
  // 65552 bytes.
  if (memory_cap < kReadAhead ||
      glyph_pixels * kBytesPerNumber > (memory_cap - kReadAhead) / kGlyphs) {
    return false;
  }

  // A kind's number is its position in both vectors, so they must grow together. The samples point
  // into the sheet and are used only during this call.
  std::vector<uint32_t> keys;
  std::vector<const uint8_t*> samples;  // one source pixel of each kind
  std::vector<uint8_t> kinds(glyph_pixels * kGlyphs + kReadAhead, 0);
  uint8_t* kind = kinds.data();
  for (int g = 0; g < kGlyphs; ++g) {
    // Rows are numbered from the bottom one upwards, the order in which the drawing loops step
    // through the picture by its pitch.
    const uint8_t* source_row = sheet.GlyphOrigin(g);
    for (int k = 0; k < sheet.glyph_height(); ++k, source_row += sheet.view().pitch) {
      for (int l = 0; l < sheet.glyph_width(); ++l) {
        const uint8_t* pixel = source_row + l * kBytesPerPixel;
        const uint32_t key = KindKey(pixel);
        size_t n = 0;
        while (n < keys.size() && keys[n] != key) ++n;
        if (n == keys.size()) {
          if (n == kMaxKinds) return false;
          keys.push_back(key);
          samples.push_back(pixel);
        }
        *kind++ = static_cast<uint8_t>(n);
      }
    }
  }

  std::vector<AttributeColours> colours(kDrawnAttributes);
  for (int a = 0; a < kDrawnAttributes; ++a) {
    const uint32_t foreground = palette[ForegroundIndex(static_cast<uint8_t>(a))];
    const uint32_t background = palette[BackgroundIndex(static_cast<uint8_t>(a))];
    // Numbers without a kind stay zero, because drawing loads an attribute's whole colour block
    // whatever the kind count.
    std::memset(colours[a].bytes, 0, sizeof colours[a].bytes);
    for (size_t n = 0; n < samples.size(); ++n) {
      const uint8_t* s = samples[n];
      uint8_t* drawn = colours[a].bytes + n * kBytesPerPixel;
      for (int c = 0; c < 3; ++c) {
        drawn[c] = static_cast<uint8_t>(ForegroundTerm(s[3], s[c], ColourByte(foreground, c)) +
                                        BackgroundTerm(s[3], ColourByte(background, c)));
      }
      drawn[3] = 255;
    }
  }

  // The same colours split by channel, with the order reversed: plane 0 is red, 1 green, 2 blue.
  // For number 3, plane 0 takes byte 4 * 3 + 2 = 14.
  std::vector<AttributePlanes> planes(kDrawnAttributes);
  for (int a = 0; a < kDrawnAttributes; ++a) {
    for (int n = 0; n < kMaxKinds; ++n) {
      for (int p = 0; p < 3; ++p) planes[a].bytes[p][n] = colours[a].bytes[4 * n + 2 - p];
    }
  }

  glyph_width_ = sheet.glyph_width();
  glyph_height_ = sheet.glyph_height();
  kind_count_ = static_cast<int>(keys.size());
#if GLYPHREEL_HAVE_WASM_SIMD_KERNELS
  // Number 3 becomes the byte indices 12, 13, 14, 15, which pick its four colour bytes out of the
  // attribute's block.
  colour_indices_.resize(kinds.size() * 4);
  for (size_t i = 0; i < kinds.size(); ++i) {
    for (int b = 0; b < 4; ++b) colour_indices_[4 * i + b] = static_cast<uint8_t>(4 * kinds[i] + b);
  }
#endif
  kinds_ = std::move(kinds);
  colours_ = std::move(colours);
  planes_ = std::move(planes);
#if GLYPHREEL_HAVE_WASM_SIMD_KERNELS
  // Must follow the moves above, since it reads the numbers, sizes and kind count from the members
  // and counts the tables already held against the cap.
  PrepareMasks(memory_cap);
#endif
  return true;
}

// A sheet of two kinds (the game's plainest fonts: transparent and one colour) draws 8 pixels
// by putting a mask of their numbers over the cell's two colours: WebAssembly's 16-byte swizzles
// would take twice the steps of the AVX2 kernel's one permutation.
void IndexedGlyphs::PrepareMasks(size_t memory_cap) {
  // The masks are optional: returning here leaves them empty, and Tables then hands out a null
  // pointer. The width test also keeps width - 8 below from wrapping.
  if (kind_count_ > 2 || glyph_width_ < 8) return;
  const size_t groups = (static_cast<size_t>(glyph_width_) + 7) / 8;
  const size_t group_count = size_t{kGlyphs} * static_cast<size_t>(glyph_height_) * groups;
  if (memory_bytes() + 32 * group_count > memory_cap) return;
  std::vector<uint8_t> masks(32 * group_count);
  const size_t width = static_cast<size_t>(glyph_width_);
  uint8_t* mask = masks.data();
  for (size_t row = 0; row < size_t{kGlyphs} * static_cast<size_t>(glyph_height_); ++row) {
    const uint8_t* kind = kinds_.data() + row * width;
    for (size_t group = 0; group < groups; ++group) {
      // The last group is pulled back to end with the row, overlapping the one before. A width of
      // 12 gives two groups, starting at pixels 0 and 4.
      const size_t first = std::min(group * 8, width - 8);
      for (size_t i = 0; i < 8; ++i, mask += kBytesPerPixel) {
        std::memset(mask, kind[first + i] != 0 ? 0xFF : 0, kBytesPerPixel);
      }
    }
  }
  group_masks_ = std::move(masks);
}

size_t IndexedGlyphs::memory_bytes() const {
  return kinds_.size() + colour_indices_.size() + group_masks_.size() +
         colours_.size() * sizeof(AttributeColours) + planes_.size() * sizeof(AttributePlanes);
}

// The pointers are borrowed from this object's vectors, so they hold only until the next Prepare
// or the object's end.
IndexedTables IndexedGlyphs::Tables() const {
  IndexedTables tables;
  tables.kinds = kinds_.data();
  tables.colours = colours_.data()->bytes;
  tables.plane_colours = planes_.data()->bytes[0];
  tables.glyph_width = glyph_width_;
  tables.glyph_height = glyph_height_;
  tables.kind_count = kind_count_;
  tables.colour_indices = colour_indices_.empty() ? nullptr : colour_indices_.data();
  tables.group_masks = group_masks_.empty() ? nullptr : group_masks_.data();
  tables.row_groups = (glyph_width_ + 7) / 8;
  return tables;
}

bool IndexedGlyphs::DrawPlanar(const FrameCells& cells, const PlanarView& out,
                               bool use_avx2) const {
#if GLYPHREEL_HAVE_AVX2_KERNELS
  // For other widths, or without AVX2, nothing is written and false tells the caller that the
  // planes are still undrawn.
  if (use_avx2 && (glyph_width_ == 8 || glyph_width_ == 16)) {
    DrawIndexedPlanarAvx2(cells, out, Tables());
    return true;
  }
#else
  (void)cells;
  (void)out;
  (void)use_avx2;
#endif
  return false;
}

void IndexedGlyphs::Draw(const FrameCells& cells, PictureView out, bool use_avx2) const {
#if GLYPHREEL_HAVE_AVX2_KERNELS
  if (use_avx2) return DrawIndexedAvx2(cells, out, Tables());
#elif GLYPHREEL_HAVE_WASM_SIMD_KERNELS
  (void)use_avx2;
  return DrawIndexedWasmSimd(cells, out, Tables());
#else
  (void)use_avx2;
#endif
  // Locals, not members: the stores below could otherwise alias them and force reloads.
  const int width = glyph_width_;
  const int height = glyph_height_;
  const ptrdiff_t pitch = out.pitch;
  const size_t glyph_pixels = static_cast<size_t>(width) * height;
  const uint8_t* kinds = kinds_.data();
  const AttributeColours* colours = colours_.data();
  ForEachCell(cells, width, height, out, [=](uint8_t* tile, uint8_t glyph, uint8_t attribute) {
    // Each glyph's numbers lie together: with 8 x 8 glyphs, glyph 2 starts at 128.
    const uint8_t* kind = kinds + glyph * glyph_pixels;
    uint32_t drawn[kMaxKinds];
    std::memcpy(drawn, colours[attribute & 0x7F].bytes, sizeof drawn);
    for (int k = 0; k < height; ++k, tile += pitch, kind += width) {
      for (int l = 0; l < width; ++l) {
        // The stored numbers are already below kMaxKinds, so the mask changes none of them and
        // only bounds the index.
        std::memcpy(tile + l * kBytesPerPixel, &drawn[kind[l] & (kMaxKinds - 1)], kBytesPerPixel);
      }
    }
  });
}

}  // namespace glyphreel
