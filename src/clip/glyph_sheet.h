#pragma once
// The tileset frame as the cell renderer reads it, and where each glyph code sits in it. Plain
// pointers and sizes only: nothing here knows the host.
#include <cstddef>
#include <cstdint>

namespace glyphreel {

// An RGB32 picture to read: 4 bytes a pixel in the order blue, green, red, alpha; the first row
// in memory is the bottom of the picture, rows `pitch` bytes apart.
struct SheetView {
  const uint8_t* pixels;
  int pitch;
  int row_size;  // bytes of one row
  int height;    // rows
};

// An RGB32 picture to write, laid out like SheetView. Only the first width * 4 bytes of each row
// are ours: the bytes from there up to the pitch belong to the host.
struct PictureView {
  uint8_t* pixels;
  int pitch;
};

constexpr int kBytesPerPixel = 4;

// The glyph grid of a sheet: blocks of glyph width x glyph height pixels anchored at the bottom
// left corner of the picture, grid rows counted from the top. Glyph g sits in grid column
// g mod columns and grid row g div columns. Requires glyph width and height of at least 1.
class GlyphSheet {
 public:
  GlyphSheet(const SheetView& view, int glyph_width, int glyph_height)
      : view_(view),
        glyph_width_(glyph_width),
        glyph_height_(glyph_height),
        columns_((view.row_size / kBytesPerPixel) / glyph_width),
        rows_(view.height / glyph_height) {}

  const SheetView& view() const { return view_; }
  int glyph_width() const { return glyph_width_; }
  int glyph_height() const { return glyph_height_; }
  int grid_columns() const { return columns_; }
  int grid_rows() const { return rows_; }
  // Every one of the 256 codes has its own block inside the picture.
  bool HoldsAllGlyphs() const { return columns_ >= 16 && rows_ >= 16; }

  // The first pixel of glyph g's bottom pixel row; its rows follow one pitch apart, upwards.
  const uint8_t* GlyphOrigin(int g) const {
    const ptrdiff_t grid_row_from_bottom = rows_ - 1 - g / columns_;
    return view_.pixels +
           grid_row_from_bottom * glyph_height_ * static_cast<ptrdiff_t>(view_.pitch) +
           static_cast<ptrdiff_t>(g % columns_) * glyph_width_ * kBytesPerPixel;
  }

 private:
  SheetView view_;
  int glyph_width_;
  int glyph_height_;
  int columns_;
  int rows_;
};

}  // namespace glyphreel
