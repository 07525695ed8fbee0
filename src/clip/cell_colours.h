#pragma once
// How a cell's colour attribute picks its two palette colours, and the blend of one colour byte.
#include <cstdint>

namespace glyphreel {

constexpr int kPaletteSize = 16;

// Bits 0-2 name the foreground colour, bits 3-5 the background colour; bit 6 (bright) selects
// the bright half of the palette for the foreground only; bit 7 means nothing.
inline int ForegroundIndex(uint8_t attribute) {
  return (attribute & 7) + ((attribute & 64) != 0 ? 8 : 0);
}
inline int BackgroundIndex(uint8_t attribute) { return (attribute >> 3) & 7; }

// Byte c (0 blue, 1 green, 2 red) of a palette colour packed as 0x..RRGGBB; the top byte plays
// no part in drawing.
inline uint32_t ColourByte(uint32_t colour, int c) { return (colour >> (8 * c)) & 0xFF; }

// One colour byte of a drawn pixel is
//   (alpha * source * foreground) div 65025 + ((255 - alpha) * background) div 255,
// each quotient truncated on its own. At alpha 0 that is the background byte, at alpha 255
// (source * foreground) div 255, so this one formula covers every alpha. Its two terms depend on
// the foreground and on the background alone, and their sum never exceeds 255.
inline uint32_t ForegroundTerm(uint32_t alpha, uint32_t source, uint32_t foreground) {
  return alpha * source * foreground / 65025;
}
inline uint32_t BackgroundTerm(uint32_t alpha, uint32_t background) {
  return (255 - alpha) * background / 255;
}

}  // namespace glyphreel
