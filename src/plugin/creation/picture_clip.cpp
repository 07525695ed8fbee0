#include "plugin/creation/picture_clip.h"

#include <filesystem>
#include <system_error>

#include "files/file_name.h"
#include "image/image_file.h"
#include "image/pixel_rows.h"

namespace glyphreel {

HostClipFacts PictureFacts(const PictureClip& picture) {
  return {picture.width, picture.height, kPixelTypeRgb32};
}

TilesetPixels PictureFrameZero(const PictureClip& picture) {
  return TilesetPixels::OwnedTopRowFirst(picture.rows->data(), picture.width * 4, picture.height,
                                         picture.rows);
}

HostClipPtr LoadPicture(const std::string& path) {
  BgraImage image;
  try {
    std::error_code ignored;
    image = ReadImageFile(path, files::NameOfPath(std::filesystem::current_path(ignored)));
  } catch (const ImageError& error) {
    throw HostFilterFault(HostFilterFault::Kind::kFailed, "ImageSource", error.what());
  }
  return std::make_unique<PictureClip>(image.width, image.height, std::move(image.pixels));
}

HostClipPtr KeyPicture(const PictureClip& picture, int colour) {
  auto keyed = std::make_unique<PictureClip>(picture.width, picture.height);
  const ColourKey key(colour, kDefaultKeyTolerance, kDefaultKeyTolerance, kDefaultKeyTolerance);
  for (int y = 0; y < picture.height; ++y) {
    KeyColourRow(picture.Row(y), keyed->Row(y), picture.width, key);
  }
  return keyed;
}

}  // namespace glyphreel
