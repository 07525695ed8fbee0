/*
 * Compresses one RGBA frame to a PNG in memory: stb_image_write hands its output to AppendBytes,
 * which gathers it in the vector EncodePng returns.
 */
#include "image/png_encoder.h"

#include <stb/stb_image_write.h>

#include "tool_failure.h"

namespace glyphreel {
namespace {

// Appending keeps the result whole however many pieces the encoder delivers.
void AppendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  const uint8_t* begin = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), begin, begin + size);
}

}  // namespace

std::vector<uint8_t> EncodePng(const uint8_t* rgba, int width, int height) {
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(AppendBytes, &png, width, height, 4, rgba, width * 4)) {
    throw ToolFailure("could not encode a " + std::to_string(width) + "x" + std::to_string(height) +
                      " PNG");
  }
  return png;
}

}  // namespace glyphreel
