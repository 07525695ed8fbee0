#pragma once
// The tileset pictures of a face whose host has no image filters to lend (VapourSynth's, the
// browser's): the image is read and keyed by our own image code, and the picture is a clip of our
// own, rows top first as the image reader gives them, never turned over; the movie clip reads them
// where they lie. The rows are shared with the tileset pixels the clip keeps, so nothing is copied
// again. Such a face keeps only what differs: what it makes of a script's clip.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin/creation/creation.h"

namespace glyphreel {

class PictureClip : public HostClip {
 public:
  PictureClip(int width, int height)
      : width(width),
        height(height),
        rows(std::make_shared<std::vector<uint8_t>>(size_t(width) * size_t(height) * 4)) {}
  // The picture of these tight rows, taken over as they are.
  PictureClip(int width, int height, std::vector<uint8_t> pixels)
      : width(width),
        height(height),
        rows(std::make_shared<std::vector<uint8_t>>(std::move(pixels))) {}
  // The picture of the image file at `path` (a relative path taken from the working folder),
  // rows top first as the image reader gives them. Raises ImageError with the reader's message.
  static std::unique_ptr<PictureClip> OfImageFile(const std::string& path);

  uint8_t* Row(int y) const { return rows->data() + size_t(y) * width * 4; }

  const int width;
  const int height;
  const std::shared_ptr<std::vector<uint8_t>> rows;
};

class PictureCreationHost : public CreationHost {
 public:
  // An image's relative path is taken from the working folder; the reader's failure is the
  // "ImageSource" filter's, as a host's would be. Keying is done in place, with the tolerance a
  // host's ColorKeyMask takes by default.
  TilesetSheet TilesetPicture(TilesetArgument tileset, int key_colour) final;

 protected:
  // What the face makes of a script's clip.
  virtual HostPicture PictureOfClip(HostClipPtr clip) = 0;
  // The picture as the creation takes it, frame 0 sharing its rows.
  static HostPicture PictureOf(std::unique_ptr<PictureClip> picture);

 private:
  static HostPicture PictureOfImage(const std::string& path);
};

}  // namespace glyphreel
