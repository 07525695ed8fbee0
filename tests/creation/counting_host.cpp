/*
 * Makes clips from plain byte buffers and keeps two counts of what is still out. A clip counts
 * itself in its constructor and destructor; a frame is counted until the last owner of its pixels
 * goes. The loading, converting and keying calls only work out the shape of their result, then
 * Apply logs the call and either makes that clip or throws. Clips and frames write to the host
 * when they go, so it has to outlive them.
 */
#include "counting_host.h"

#include <memory>

namespace glyphreel::creationtest {

class CountingHost::Clip : public HostClip {
 public:
  Clip(CountingHost& host, const SheetShape& shape) : host_(host), shape_(shape) {
    pixels_.resize(static_cast<size_t>(shape.width) * shape.height * 4, 0);
    for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = shape.alpha;
    // Comes last because resize can throw: a clip whose constructor fails never runs its
    // destructor, so an earlier count would stay too high.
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

// The cast is unchecked, so the clip must be one that a CountingHost made.
const SheetShape& ShapeOf(const HostClip& clip) {
  return static_cast<const CountingHost::Clip&>(clip).shape();
}

}  // namespace

HostClipPtr CountingHost::MakeClip(const SheetShape& shape) {
  return std::make_unique<Clip>(*this, shape);
}

HostClipFacts CountingHost::FactsOf(const HostClip& clip) {
  const SheetShape& shape = ShapeOf(clip);
  return {shape.width, shape.height, shape.pixel_type};
}

TilesetPixels CountingHost::FrameZeroOf(const HostClip& clip) {
  const auto& held = static_cast<const Clip&>(clip);
  calls_.push_back("frame 0");
  if (!held.shape().gives_frame) return TilesetPixels::Owned({nullptr, 0, 0, 0}, nullptr);
  // The pixels are copied, as a host's frame outlives the clip it came from.
  auto frame = std::make_shared<std::vector<uint8_t>>(held.pixels());
  // Raised before the owner below is built: if that construction throws, shared_ptr still calls
  // the deleter, which lowers the count again.
  ++frames_held_;
  const std::shared_ptr<const void> counted(frame.get(), [this, frame](const void*) mutable {
    --frames_held_;
    frame.reset();
  });
  const int row_size = held.shape().width * 4;
  return TilesetPixels::Owned({frame->data(), row_size, row_size, held.shape().height}, counted);
}

HostClipPtr CountingHost::Apply(Step step, const char* filter, SheetShape made) {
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

HostClipPtr CountingHost::LoadImageAsRgb32(const std::string& path) {
  calls_.push_back("load " + path);
  return Apply(load, "ImageSource", image);
}

HostClipPtr CountingHost::ConvertToRgb32(const HostClip& clip) {
  SheetShape made = ShapeOf(clip);
  made.pixel_type = kPixelTypeRgb32;
  return Apply(convert, "ConvertToRGB32", made);
}

HostClipPtr CountingHost::KeyOutColour(const HostClip& clip, int) {
  SheetShape made = ShapeOf(clip);
  // Every pixel turns transparent whatever colour is asked for, so a keyed clip is no longer
  // opaque.
  made.alpha = 0;
  return Apply(key, "ColorKeyMask", made);
}

}  // namespace glyphreel::creationtest
