#include "web_creation_host.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "image/image_file.h"
#include "image/pixel_rows.h"
#include "refusal.h"

namespace glyphreel::web {

namespace {

// An RGB32 picture, rows bottom-up as the host family stores them, shared with the tileset
// pixels the clip keeps so nothing is copied again.
class PictureClip : public HostClip {
 public:
  PictureClip(int width, int height)
      : width(width),
        height(height),
        rows(std::make_shared<std::vector<uint8_t>>(size_t(width) * size_t(height) * 4)) {}
  uint8_t* Row(int memory_row) const { return rows->data() + size_t(memory_row) * width * 4; }

  const int width;
  const int height;
  const std::shared_ptr<std::vector<uint8_t>> rows;
};

const PictureClip& PictureOf(const HostClip& clip) { return static_cast<const PictureClip&>(clip); }

}  // namespace

HostClipFacts WebCreationHost::FactsOf(const HostClip& clip) {
  const PictureClip& picture = PictureOf(clip);
  return {picture.width, picture.height, kPixelTypeRgb32};
}

TilesetPixels WebCreationHost::FrameZeroOf(const HostClip& clip) {
  const PictureClip& picture = PictureOf(clip);
  const SheetView view{picture.rows->data(), picture.width * 4, picture.width * 4, picture.height};
  return TilesetPixels::Owned(view, picture.rows);
}

HostClipPtr WebCreationHost::LoadImageAsRgb32(const std::string& path) {
  BgraImage image;
  try {
    std::error_code ignored;
    image = ReadImageFile(path, std::filesystem::current_path(ignored).string());
  } catch (const ImageError& error) {
    throw HostFilterFault(HostFilterFault::Kind::kFailed, "ImageSource", error.what());
  }
  auto picture = std::make_unique<PictureClip>(image.width, image.height);
  const size_t row_bytes = size_t(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.data() + size_t(y) * row_bytes, row_bytes,
                picture->Row(image.height - 1 - y));
  }
  return picture;
}

HostClipPtr WebCreationHost::ConvertToRgb32(const HostClip&) {
  throw Refusal("Glyphreel: the browser face takes a tileset image, not a clip");
}

HostClipPtr WebCreationHost::KeyOutColour(const HostClip& clip, int colour) {
  const PictureClip& source = PictureOf(clip);
  auto keyed = std::make_unique<PictureClip>(source.width, source.height);
  const ColourKey key(colour, kDefaultKeyTolerance, kDefaultKeyTolerance, kDefaultKeyTolerance);
  for (int y = 0; y < source.height; ++y) {
    KeyColourRow(source.Row(y), keyed->Row(y), source.width, key);
  }
  return keyed;
}

}  // namespace glyphreel::web
