/*
 * Turns frame 0 of a script's planar RGB24 clip into the interleaved 32-bit picture that the
 * creation reads. The clip's declared format and size are checked before any frame is requested,
 * then the frame and its optional alpha are fetched and merged row by row. Both frames sit in
 * holders that outlive the copying, because the plane pointers are only good while the frames are
 * held, and that release them on a refusal too.
 */
#include "plugin/vs_face/vs_creation_host.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "image/pixel_rows.h"
#include "plugin/creation/picture_clip.h"
#include "refusal.h"
#include "text_format.h"

namespace glyphreel {

namespace {

// A frame of the core's, released when it goes.
struct FrameHold {
  FrameHold(const VSFrame* frame, const VSAPI* vsapi) : frame(frame), vsapi(vsapi) {}
  ~FrameHold() {
    if (frame != nullptr) vsapi->freeFrame(frame);
  }
  // A copy would free the same frame a second time.
  FrameHold(const FrameHold&) = delete;
  FrameHold& operator=(const FrameHold&) = delete;
  const VSFrame* frame;
  const VSAPI* vsapi;
};

// Deeper or float RGB fails here, since the row copy reads one byte a sample.
bool IsRgb24(const VSVideoFormat& f) {
  return f.colorFamily == cfRGB && f.sampleType == stInteger && f.bitsPerSample == 8 &&
         f.subSamplingW == 0 && f.subSamplingH == 0;
}

std::string FormatName(const VSVideoFormat& format, const VSAPI* vsapi) {
  // VapourSynth asks for a buffer of at least 32 bytes here.
  char name[32] = "";
  if (vsapi->getVideoFormatName(&format, name) == 0) return "an unknown format";
  return name;
}

// The alpha plane of a tileset frame, or nullptr for alpha 255. Held in `hold`.
const uint8_t* AlphaPlane(const VSFrame* frame, int width, int height, FrameHold& hold,
                          ptrdiff_t& stride, const VSAPI* vsapi) {
  int error = 0;
  // The map hands out a reference of its own, so it goes into the caller's holder at once and is
  // released even when the format check below throws.
  hold.frame = vsapi->mapGetFrame(vsapi->getFramePropertiesRO(frame), "_Alpha", 0, &error);
  if (error != peSuccess || hold.frame == nullptr) return nullptr;
  const VSVideoFormat* format = vsapi->getVideoFrameFormat(hold.frame);
  if (format->colorFamily != cfGray || format->bitsPerSample != 8 ||
      format->sampleType != stInteger || vsapi->getFrameWidth(hold.frame, 0) != width ||
      vsapi->getFrameHeight(hold.frame, 0) != height) {
    throw Refusal(
        Format("Glyphreel: the _Alpha of 'tileset_clip' must be a Gray8 frame of %dx%d "
               "pixels, but it is %s of %dx%d",
               width, height, FormatName(*format, vsapi).c_str(),
               vsapi->getFrameWidth(hold.frame, 0), vsapi->getFrameHeight(hold.frame, 0)));
  }
  stride = vsapi->getStride(hold.frame, 0);
  return vsapi->getReadPtr(hold.frame, 0);
}

}  // namespace

// Only planar RGB24 is taken; a clip that is not RGB comes back with its facts alone.
HostPicture VsCreationHost::PictureOfClip(HostClipPtr clip) {
  VSNode* node = static_cast<const NodeClip&>(*clip).node;
  const VSVideoInfo* vi = vsapi_->getVideoInfo(node);
  if (vi->format.colorFamily != cfRGB) {
    HostPicture not_rgb;
    not_rgb.sheet.width = vi->width;
    not_rgb.sheet.height = vi->height;
    return not_rgb;
  }
  if (!IsRgb24(vi->format)) {
    throw Refusal(Format("Glyphreel: 'tileset_clip' must be RGB24 (8 bits a sample), not %s",
                         FormatName(vi->format, vsapi_).c_str()));
  }
  // A clip of no fixed size has no pixels to read; the creation refuses its size, as it does a
  // host's empty clip.
  if (vi->width <= 0 || vi->height <= 0) return PictureOf(std::make_unique<PictureClip>(0, 0));
  // A failed request returns null and leaves its reason in this buffer, which is passed on as the
  // host's own words.
  char message[512] = "";
  FrameHold frame(vsapi_->getFrame(0, node, message, sizeof message), vsapi_);
  if (frame.frame == nullptr) throw HostError(message);
  const int width = vsapi_->getFrameWidth(frame.frame, 0);
  const int height = vsapi_->getFrameHeight(frame.frame, 0);
  // The picture and the alpha check both use this one size, so a frame that differs from the
  // clip's declared size is refused before any row is read.
  if (width != vi->width || height != vi->height) {
    throw Refusal("Glyphreel: the 'tileset_clip' clip gave no frame 0 of its own size");
  }
  FrameHold alpha_frame(nullptr, vsapi_);
  ptrdiff_t alpha_stride = 0;
  const uint8_t* alpha = AlphaPlane(frame.frame, width, height, alpha_frame, alpha_stride, vsapi_);

  auto picture = std::make_unique<PictureClip>(width, height);
  const uint8_t* planes[3];
  ptrdiff_t strides[3];
  for (int p = 0; p < 3; ++p) {
    planes[p] = vsapi_->getReadPtr(frame.frame, p);
    strides[p] = vsapi_->getStride(frame.frame, p);
  }
  // Rows lie a stride apart, which can exceed the width through padding: with a stride of 160, row
  // 2 starts at byte 320 even if the picture is 128 wide. Without alpha the row function gets
  // nullptr, not an offset from it.
  for (int y = 0; y < height; ++y) {
    PlanesToBgra32Row(
        planes[0] + y * strides[0], planes[1] + y * strides[1], planes[2] + y * strides[2],
        alpha != nullptr ? alpha + y * alpha_stride : nullptr, picture->Row(y), width);
  }
  return PictureOf(std::move(picture));
}

}  // namespace glyphreel
