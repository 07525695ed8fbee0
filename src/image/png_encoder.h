#pragma once
// PNG encoding of one frame, in memory, so that threads can encode while the writer writes.
#include <cstdint>
#include <vector>

namespace glyphreel {

// `rgba`: rows from the top, width x 4 bytes each. Throws ToolFailure when encoding fails.
std::vector<uint8_t> EncodePng(const uint8_t* rgba, int width, int height);

}  // namespace glyphreel
