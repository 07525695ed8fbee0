/*
 * Turns a clip's size, an optional crop in cells and a scale into a pixel geometry, then copies
 * frames by it. MakeFrameGeometry makes the range checks and CopyFrame makes none, so a geometry
 * is built there before any frame is copied with it. CopyFrame flips, cuts and enlarges in one
 * pass and keeps the BGRA order; SwapRedAndBlue is a separate step on a finished buffer. No state
 * is kept between calls.
 */
#include "plan/frame_geometry.h"

#include <cstring>
#include <string>

#include "errors/command_errors.h"

namespace glyphreel::cli {
namespace {

// Beyond what the encoders take, and far beyond any movie: 200 x 75 cells of 16-pixel glyphs
// scaled 8 times is 25600 pixels wide.
constexpr int kMaxSide = 32768;
// Needed beside the side limit: 32768 x 32768 pixels would pass that and still take 4 GiB. Exactly
// 1 GiB, such as 16384 x 16384, is accepted.
constexpr size_t kMaxFrameBytes = size_t{1} << 30;

}  // namespace

FrameGeometry MakeFrameGeometry(int clip_width, int clip_height, int columns, int rows,
                                const std::optional<CellRect>& crop, int scale) {
  FrameGeometry geometry;
  geometry.source_width = clip_width;
  geometry.source_height = clip_height;
  geometry.crop_width = clip_width;
  geometry.crop_height = clip_height;
  geometry.scale = scale;
  if (crop) {
    // Summed in 64 bits, so a huge crop offset plus its width cannot overflow int and slip past
    // the check.
    const int64_t right = int64_t{crop->x} + crop->width;
    const int64_t bottom = int64_t{crop->y} + crop->height;
    if (right > columns || bottom > rows) {
      throw UsageError("--crop " + std::to_string(crop->x) + "," + std::to_string(crop->y) + "," +
                       std::to_string(crop->width) + "," + std::to_string(crop->height) +
                       " reaches outside the movie's " + std::to_string(columns) + "x" +
                       std::to_string(rows) + " cells");
    }
    // Whole pixels per cell: a 1600-pixel clip of 200 columns has 8-pixel glyphs, so a crop at
    // column 10 starts at pixel 80.
    const int glyph_width = columns > 0 ? clip_width / columns : 0;
    const int glyph_height = rows > 0 ? clip_height / rows : 0;
    geometry.crop_x = crop->x * glyph_width;
    geometry.crop_y = crop->y * glyph_height;
    geometry.crop_width = crop->width * glyph_width;
    geometry.crop_height = crop->height * glyph_height;
  }
  const int64_t width = int64_t{geometry.crop_width} * scale;
  const int64_t height = int64_t{geometry.crop_height} * scale;
  // The sides are tested first, which keeps the product at 2^32 or less when it is reached.
  if (width > kMaxSide || height > kMaxSide || 4 * width * height > int64_t{kMaxFrameBytes}) {
    throw CommandError("the frames would be " + std::to_string(width) + "x" +
                       std::to_string(height) + " pixels, more than can be written (at most " +
                       std::to_string(kMaxSide) + " a side and 1 GiB a frame): lower --scale");
  }
  return geometry;
}

void CopyFrame(const uint8_t* rows, int pitch, const FrameGeometry& geometry, uint8_t* out) {
  const size_t kept_bytes = size_t{4} * geometry.crop_width;
  const size_t out_row_bytes = kept_bytes * geometry.scale;
  for (int y = 0; y < geometry.crop_height; ++y) {
    // Memory holds the bottom row first: with a height of 100 and crop_y 10, output row 0 comes
    // from memory row 89.
    const int memory_row = geometry.source_height - 1 - (geometry.crop_y + y);
    const uint8_t* source = rows + static_cast<ptrdiff_t>(memory_row) * pitch + 4 * geometry.crop_x;
    uint8_t* first = out + static_cast<size_t>(y) * geometry.scale * out_row_bytes;
    if (geometry.scale == 1) {
      std::memcpy(first, source, kept_bytes);
      continue;
    }
    uint8_t* pixel = first;
    for (int x = 0; x < geometry.crop_width; ++x) {
      for (int repeat = 0; repeat < geometry.scale; ++repeat, pixel += 4) {
        std::memcpy(pixel, source + 4 * x, 4);
      }
    }
    // The first enlarged row is complete by now, so the other scale - 1 rows are plain copies of
    // it.
    for (int repeat = 1; repeat < geometry.scale; ++repeat) {
      std::memcpy(first + repeat * out_row_bytes, first, out_row_bytes);
    }
  }
}

void SwapRedAndBlue(uint8_t* pixels, size_t pixel_count) {
  for (size_t i = 0; i < pixel_count; ++i, pixels += 4) {
    const uint8_t blue = pixels[0];
    pixels[0] = pixels[2];
    pixels[2] = blue;
  }
}

}  // namespace glyphreel::cli
