#pragma once
// A picture as three planes, as the VapourSynth core stores RGB24.
#include <cstddef>
#include <cstdint>

namespace glyphreel {

// Plane 0 red, 1 green, 2 blue, rows top first; a stride is the distance in bytes from one row's
// start to the next's.
struct PlanarView {
  uint8_t* planes[3];
  ptrdiff_t strides[3];
};

}  // namespace glyphreel
