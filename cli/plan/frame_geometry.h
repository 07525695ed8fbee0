#pragma once
// From a clip frame (bottom-up rows a pitch apart) to the bytes we write: BGRA rows from the top
// of the picture down, each exactly width x 4 bytes, cut to --crop and enlarged by --scale.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "command/arguments.h"

namespace glyphreel::cli {

struct FrameGeometry {
  int source_width = 0;  // the clip's picture, in pixels
  int source_height = 0;
  int crop_x = 0;  // the kept rectangle in pixels, from the top-left corner
  int crop_y = 0;
  int crop_width = 0;
  int crop_height = 0;
  int scale = 1;

  // Whether the output is the clip's picture as it is: neither cut nor enlarged.
  bool KeepsWholePicture() const {
    return scale == 1 && crop_x == 0 && crop_y == 0 && crop_width == source_width &&
           crop_height == source_height;
  }
  int OutputWidth() const { return crop_width * scale; }
  int OutputHeight() const { return crop_height * scale; }
  size_t OutputBytes() const { return size_t{4} * OutputWidth() * OutputHeight(); }
};

// Cells become pixels through the glyph size, clip width / columns by clip height / rows.
// Throws UsageError for a crop outside the grid and CommandError for a picture too large to
// write.
FrameGeometry MakeFrameGeometry(int clip_width, int clip_height, int columns, int rows,
                                const std::optional<CellRect>& crop, int scale);

// `rows` points at the first row in memory (the bottom of the picture); `out` receives
// OutputBytes() bytes.
void CopyFrame(const uint8_t* rows, int pitch, const FrameGeometry& geometry, uint8_t* out);

// BGRA to RGBA in place, for the PNG writer.
void SwapRedAndBlue(uint8_t* pixels, size_t pixel_count);

}  // namespace glyphreel::cli
