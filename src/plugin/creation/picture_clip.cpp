/*
 * Supplies tileset pictures without any host filter: an image file is decoded into a PictureClip,
 * whose rows are then shared with the sheet and keyed in place. A script clip instead goes through
 * the face's PictureOfClip.
 */
#include "plugin/creation/picture_clip.h"

#include <filesystem>
#include <system_error>

#include "files/file_name.h"
#include "image/image_file.h"
#include "image/pixel_rows.h"

namespace glyphreel {

namespace {

std::unique_ptr<PictureClip> ImageClip(const std::string& path) {
  try {
    return PictureClip::OfImageFile(path);
  } catch (const ImageError& error) {
    // Reported as a filter failure so that AcquireTileset words it like a real host's; other
    // exceptions, such as running out of memory, pass through unchanged.
    throw HostFilterFault(HostFilterFault::Kind::kFailed, "ImageSource", error.what());
  }
}

}  // namespace

// The image's rows, taken over as they are.
std::unique_ptr<PictureClip> PictureClip::OfImageFile(const std::string& path) {
  // With an error code, current_path returns an empty path on failure instead of throwing.
  std::error_code ignored;
  BgraImage image = ReadImageFile(path, files::NameOfPath(std::filesystem::current_path(ignored)));
  return std::make_unique<PictureClip>(image.width, image.height, std::move(image.pixels));
}

HostPicture PictureCreationHost::PictureOf(std::unique_ptr<PictureClip> picture) {
  HostPicture made;
  made.sheet.width = picture->width;
  made.sheet.height = picture->height;
  made.sheet.pixel_type = kPixelTypeRgb32;
  if (ReadsFrameZero({picture->width, picture->height, kPixelTypeRgb32})) {
    // Rows are tight, so the pitch is four bytes a pixel: 128 pixels wide gives 512. Passing the
    // shared rows keeps them alive after the clip is destroyed.
    made.sheet.frame_zero = TilesetPixels::OwnedTopRowFirst(
        picture->rows->data(), picture->width * 4, picture->height, picture->rows);
  }
  made.clip = std::move(picture);
  return made;
}

TilesetSheet PictureCreationHost::TilesetPicture(TilesetArgument tileset, int key_colour) {
  HostPicture picture = tileset.kind == TilesetArgument::Kind::kClip
                            ? PictureOfClip(std::move(tileset.clip))
                            : PictureOfImage(tileset.path);
  // Every RGB32 picture of this host is one of its own, whose rows the sheet shares.
  if (picture.sheet.WantsKeying()) {
    const auto& own = static_cast<const PictureClip&>(*picture.clip);
    // This writes to the same buffer frame_zero already views, so the sheet shows the keyed pixels
    // without being rebuilt.
    KeyColourRows(own.rows->data(), own.width, own.height, key_colour);
  }
  return std::move(picture.sheet);
}

HostPicture PictureCreationHost::PictureOfImage(const std::string& path) {
  return PictureOf(ImageClip(path));
}

}  // namespace glyphreel
