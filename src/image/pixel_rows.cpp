/*
 * Works on 8-bit pixels row by row, either clearing alpha where a colour key matches or widening
 * other layouts to BGRA. KeyColourRows builds one ColourKey and runs KeyColourRow over its rows in
 * place.
 */
#include "image/pixel_rows.h"

#include <cstddef>
#include <cstdlib>

namespace glyphreel {

// The masks keep every part in 0 to 255: colour 0x102030 gives blue 48, green 32, red 16, and a
// tolerance of -1 becomes 255, which matches every value.
ColourKey::ColourKey(int colour, int tol_b, int tol_g, int tol_r)
    : blue(colour & 255),
      green((colour >> 8) & 255),
      red((colour >> 16) & 255),
      tolerance_blue(tol_b & 255),
      tolerance_green(tol_g & 255),
      tolerance_red(tol_r & 255) {}

void KeyColourRow(const uint8_t* in, uint8_t* out, int width, const ColourKey& key) {
  for (int x = 0; x < 4 * width; x += 4) {
    // Both ends count: key 100 with tolerance 10 matches 90 to 110.
    const bool keyed = std::abs(in[x] - key.blue) <= key.tolerance_blue &&
                       std::abs(in[x + 1] - key.green) <= key.tolerance_green &&
                       std::abs(in[x + 2] - key.red) <= key.tolerance_red;
    out[x] = in[x];
    out[x + 1] = in[x + 1];
    out[x + 2] = in[x + 2];
    out[x + 3] = keyed ? 0 : in[x + 3];
  }
}

void KeyColourRows(uint8_t* rows, int width, int height, int colour) {
  const ColourKey key(colour, kDefaultKeyTolerance, kDefaultKeyTolerance, kDefaultKeyTolerance);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = rows + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    KeyColourRow(row, row, width, key);
  }
}

// `out` must not be `in`: the first alpha, at out[3], would overwrite the second pixel's blue
// before it is read.
void Bgr24ToBgra32Row(const uint8_t* in, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x) {
    out[4 * x] = in[3 * x];
    out[4 * x + 1] = in[3 * x + 1];
    out[4 * x + 2] = in[3 * x + 2];
    out[4 * x + 3] = 255;
  }
}

void PlanesToBgra32Row(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                       const uint8_t* alpha, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x) {
    out[4 * x] = blue[x];
    out[4 * x + 1] = green[x];
    out[4 * x + 2] = red[x];
    out[4 * x + 3] = alpha != nullptr ? alpha[x] : 255;
  }
}

}  // namespace glyphreel
