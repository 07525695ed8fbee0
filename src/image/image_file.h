#pragma once
// One still image file read into 8-bit pixels: what our host's ImageSource shows and what a face
// without a host image reader takes as its tileset. Knows nothing of any host.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace glyphreel {

// A failure to read an image. The text is the whole message, in the image reader's own words
// ("ImageReader: ..."), as a host filter would raise it.
class ImageError : public std::runtime_error {
 public:
  explicit ImageError(const std::string& message) : std::runtime_error(message) {}
};

struct BgraImage {
  int width = 0;
  int height = 0;
  // Blue, green, red, alpha a pixel, rows top first, width * 4 bytes each with no padding. Alpha
  // is the file's own, 255 where the file has none.
  std::vector<uint8_t> pixels;
};

// The file's path as the reader names it: `file` taken relative to `base_folder` unless it is
// absolute, lexically normalised.
std::string ImagePathFrom(const std::string& file, const std::string& base_folder);

// Reads the PNG (every colour type and bit depth) or BMP at `file`, relative to `base_folder`.
// Raises ImageError for an empty name, a file that is missing or not a regular file, and a file
// that does not decode. Numbered sequences are the caller's concern: the name is a plain path.
BgraImage ReadImageFile(const std::string& file, const std::string& base_folder);

}  // namespace glyphreel
