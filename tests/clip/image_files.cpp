/*
 * Converts between image files and the tests' pictures, which are stored as blue, green, red,
 * alpha with the bottom row first. Reading and writing both flip the rows and swap red with blue,
 * because stb works with red first and the top row first. The bodies of the two stb libraries are
 * compiled here too, so no other source file of the same program may define their implementation
 * macros.
 */
#include "image_files.h"

#include <cstdlib>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace glyphreel::cliptest {

namespace {
bool NearlyMagenta(const unsigned char* p) { return p[0] >= 245 && p[1] <= 10 && p[2] >= 245; }
}  // namespace

Picture LoadKeyedImage(const std::string& path) {
  int width = 0, height = 0, channels = 0;
  unsigned char* rgba = stbi_load(path.c_str(), &width, &height, &channels, 4);
  Picture picture;
  if (rgba == nullptr) return picture;
  // Four channels were asked for, but stb still reports the file's own number: 2 is grey with
  // alpha, 4 is colour with alpha. For the others it fills in 255, so the key has to decide.
  const bool has_alpha = channels == 2 || channels == 4;
  picture.width = width;
  picture.height = height;
  picture.pitch = width * 4;
  picture.bytes.resize(static_cast<size_t>(picture.pitch) * height);
  for (int y = 0; y < height; ++y) {
    const unsigned char* source = rgba + static_cast<size_t>(height - 1 - y) * width * 4;
    unsigned char* row = &picture.bytes[static_cast<size_t>(y) * picture.pitch];
    for (int x = 0; x < width; ++x, source += 4, row += 4) {
      row[0] = source[2];
      row[1] = source[1];
      row[2] = source[0];
      row[3] = has_alpha ? source[3] : NearlyMagenta(source) ? 0 : 255;
    }
  }
  stbi_image_free(rgba);
  return picture;
}

bool WritePng(const std::string& path, const Picture& picture) {
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<size_t>(picture.width) * picture.height * 3);
  // Starts at the last memory row, the top of the picture. Stepping by the pitch skips padding, so
  // the written rows are tight.
  for (int y = picture.height - 1; y >= 0; --y) {
    const uint8_t* p = &picture.bytes[static_cast<size_t>(y) * picture.pitch];
    for (int x = 0; x < picture.width; ++x, p += 4) {
      rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
  }
  return stbi_write_png(path.c_str(), picture.width, picture.height, 3, rgb.data(),
                        picture.width * 3) != 0;
}

}  // namespace glyphreel::cliptest
