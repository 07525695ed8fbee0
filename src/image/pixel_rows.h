#pragma once
// Row operations on 8-bit pixels shared by our host's filters and the faces that prepare a
// tileset themselves, so that both give the same bytes. Plain pointers, no host types.
#include <cstdint>

namespace glyphreel {

// The colour key of a ColorKeyMask: a packed 0xRRGGBB colour (bits 24-31 ignored) and a
// tolerance per component, of which only the low 8 bits count.
struct ColourKey {
  ColourKey(int colour, int tolerance_blue, int tolerance_green, int tolerance_red);
  int blue, green, red;
  int tolerance_blue, tolerance_green, tolerance_red;
};

// The key filter's tolerance on every component when the caller names none.
inline constexpr int kDefaultKeyTolerance = 10;

// `width` blue, green, red, alpha pixels from `in` to `out` (which may be `in`): colours kept,
// alpha 0 where every component lies within its tolerance of the key's, else kept.
void KeyColourRow(const uint8_t* in, uint8_t* out, int width, const ColourKey& key);

// The same for `height` tight rows in place, with the default tolerance on every component.
void KeyColourRows(uint8_t* rows, int width, int height, int colour);

// `width` blue, green, red pixels to blue, green, red, alpha 255.
void Bgr24ToBgra32Row(const uint8_t* in, uint8_t* out, int width);

// `width` pixels from three planes (and an alpha plane, or none for alpha 255) to blue, green,
// red, alpha.
void PlanesToBgra32Row(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                       const uint8_t* alpha, uint8_t* out, int width);

}  // namespace glyphreel
