#pragma once
// Writes PNG files of any colour type and bit depth for the image reader's tests; stb's writer
// makes only 8-bit gray, gray+alpha, RGB and RGBA, not palettes or 16-bit samples.
#include <cstdint>
#include <string>
#include <vector>

namespace minihost_test {

struct PngPicture {
  int width = 0;
  int height = 0;
  int bit_depth = 8;
  int color_type = 2;            // 0 gray, 2 RGB, 3 palette, 4 gray+alpha, 6 RGBA
  std::vector<uint8_t> rows;     // the scanlines as the format packs them, top first, no filter
  std::vector<uint8_t> palette;  // R,G,B triples (colour type 3)
  std::vector<uint8_t> trns;     // alpha per palette entry, may be shorter than the palette
};

void WritePng(const std::string& path, const PngPicture& image);

}  // namespace minihost_test
