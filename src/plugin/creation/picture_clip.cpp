#include "plugin/creation/picture_clip.h"

#include <filesystem>
#include <system_error>

#include "files/file_name.h"
#include "image/image_file.h"
#include "image/pixel_rows.h"

namespace glyphreel {

HostPicture PictureCreationHost::PictureOf(std::unique_ptr<PictureClip> picture) {
  HostPicture made;
  made.sheet.width = picture->width;
  made.sheet.height = picture->height;
  made.sheet.pixel_type = kPixelTypeRgb32;
  if (ReadsFrameZero({picture->width, picture->height, kPixelTypeRgb32})) {
    made.sheet.frame_zero = TilesetPixels::OwnedTopRowFirst(
        picture->rows->data(), picture->width * 4, picture->height, picture->rows);
  }
  made.clip = std::move(picture);
  return made;
}

HostPicture PictureCreationHost::Rgb32Picture(TilesetArgument tileset) {
  if (tileset.kind == TilesetArgument::Kind::kClip) return PictureOfClip(std::move(tileset.clip));
  BgraImage image;
  try {
    std::error_code ignored;
    image = ReadImageFile(tileset.path, files::NameOfPath(std::filesystem::current_path(ignored)));
  } catch (const ImageError& error) {
    throw HostFilterFault(HostFilterFault::Kind::kFailed, "ImageSource", error.what());
  }
  return PictureOf(
      std::make_unique<PictureClip>(image.width, image.height, std::move(image.pixels)));
}

// Every RGB32 picture of this host is one of its own.
HostPicture PictureCreationHost::KeyedOut(const HostPicture& picture, int colour) {
  const auto& unkeyed = static_cast<const PictureClip&>(*picture.clip);
  auto keyed = std::make_unique<PictureClip>(unkeyed.width, unkeyed.height);
  const ColourKey key(colour, kDefaultKeyTolerance, kDefaultKeyTolerance, kDefaultKeyTolerance);
  for (int y = 0; y < unkeyed.height; ++y) {
    KeyColourRow(unkeyed.Row(y), keyed->Row(y), unkeyed.width, key);
  }
  return PictureOf(std::move(keyed));
}

}  // namespace glyphreel
