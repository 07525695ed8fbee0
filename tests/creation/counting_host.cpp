/*
 * Plays the host for the creation tests: clips are plain pixel buffers, and a filter step passes,
 * throws or makes a clip of another pixel type. TilesetPicture brings the tileset to a picture,
 * asks for its frame 0 where size and type allow, and keys it if the sheet wants that. Clips count
 * themselves in and out of the host and frames do so through their owning pointer, so the host
 * must outlive both. Requests are logged in calls_ as they happen.
 */
#include "counting_host.h"

#include <memory>
#include <utility>

namespace glyphreel::creationtest {

class CountingHost::Clip : public HostClip {
 public:
  Clip(CountingHost& host, const SheetShape& shape) : host_(host), shape_(shape) {
    pixels_.resize(static_cast<size_t>(shape.width) * shape.height * 4, 0);
    // Alpha is the fourth byte of a pixel, so bytes 3, 7, 11 and so on are set and the colour
    // bytes stay 0.
    for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = shape.alpha;
    ++host_.clips_held_;
  }
  ~Clip() override { --host_.clips_held_; }
  const SheetShape& shape() const { return shape_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  CountingHost& host_;
  SheetShape shape_;
  std::vector<uint8_t> pixels_;
};

namespace {

const SheetShape& ShapeOf(const HostClip& clip) {
  return static_cast<const CountingHost::Clip&>(clip).shape();
}

}  // namespace

HostClipPtr CountingHost::MakeClip(const SheetShape& shape) {
  return std::make_unique<Clip>(*this, shape);
}

HostPicture CountingHost::PictureOf(HostClipPtr clip) {
  const auto& held = static_cast<const Clip&>(*clip);
  const SheetShape& shape = held.shape();
  HostPicture picture;
  picture.sheet.width = shape.width;
  picture.sheet.height = shape.height;
  picture.sheet.pixel_type = shape.pixel_type;
  if (ReadsFrameZero({shape.width, shape.height, shape.pixel_type})) {
    calls_.push_back("frame 0");
    // The count rises before the comparison, so raising_frame 1 hits the first request and 0 hits
    // none. The throw comes before frames_held_ is raised.
    if (++frames_asked_ == raising_frame) throw HostError("no frame today");
    if (shape.gives_frame) {
      // The pixels are copied, as a host's frame outlives the clip it came from.
      auto frame = std::make_shared<std::vector<uint8_t>>(held.pixels());
      ++frames_held_;
      // The deleter shares ownership of the buffer, so the pixels live until the last copy of this
      // pointer goes; only then does the count drop.
      const std::shared_ptr<const void> counted(frame.get(), [this, frame](const void*) mutable {
        --frames_held_;
        frame.reset();
      });
      const int row_size = shape.width * 4;
      picture.sheet.frame_zero =
          TilesetPixels::Owned({frame->data(), row_size, row_size, shape.height}, counted);
    }
  }
  picture.clip = std::move(clip);
  return picture;
}

HostClipPtr CountingHost::Apply(Step step, const char* filter, SheetShape made) {
  // Logged before the step acts, so a filter that throws still shows in calls().
  calls_.push_back(filter);
  switch (step) {
    case Step::kPass:
      break;
    case Step::kFail:
      throw HostFilterFault(HostFilterFault::Kind::kFailed, filter, "refused at 100%");
    case Step::kMissing:
      throw HostFilterFault(HostFilterFault::Kind::kMissing, filter);
    case Step::kNoClip:
      throw HostFilterFault(HostFilterFault::Kind::kNoClip, filter);
    case Step::kRgb24:
      made.pixel_type = 0x50000001;
      break;
  }
  return MakeClip(made);
}

HostPicture CountingHost::Rgb32Picture(TilesetArgument tileset) {
  if (tileset.kind != TilesetArgument::Kind::kClip) {
    calls_.push_back("load " + tileset.path);
    return PictureOf(Apply(load, "ImageSource", image));
  }
  HostClipPtr clip = std::move(tileset.clip);
  SheetShape made = ShapeOf(*clip);
  // A clip without the RGB flag goes on unconverted, as does one already RGB32; only other RGB
  // types meet the filter.
  if ((made.pixel_type & kPixelTypeRgbFlag) == 0 || made.pixel_type == kPixelTypeRgb32) {
    return PictureOf(std::move(clip));
  }
  made.pixel_type = kPixelTypeRgb32;
  return PictureOf(Apply(convert, "ConvertToRGB32", made));
}

HostPicture CountingHost::KeyedOut(const HostPicture& picture) {
  SheetShape made = ShapeOf(*picture.clip);
  made.alpha = 0;
  return PictureOf(Apply(key, "ColorKeyMask", made));
}

TilesetSheet CountingHost::TilesetPicture(TilesetArgument tileset, int) {
  HostPicture picture = Rgb32Picture(std::move(tileset));
  if (!picture.sheet.WantsKeying()) return std::move(picture.sheet);
  // Only the sheet leaves, so both clips and the unkeyed frame are released on return.
  return KeyedOut(picture).sheet;
}

}  // namespace glyphreel::creationtest
