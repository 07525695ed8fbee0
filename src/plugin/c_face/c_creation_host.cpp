#include "plugin/c_face/c_creation_host.h"

#include <algorithm>
#include <memory>
#include <string>

#include "plugin/creation/avisynth_faces.h"

namespace glyphreel {

namespace {

AVS_Clip* ClipOf(const HostClip& clip) { return static_cast<const CHostClip&>(clip).get(); }

// A value of our own making that holds a host reference (a clip value), released with it.
class HeldValue {
 public:
  explicit HeldValue(const CHostFunctions& host) : host_(host) { value_.type = AVS_VALUE_VOID; }
  ~HeldValue() { host_.avs_release_value(value_); }
  HeldValue(const HeldValue&) = delete;
  HeldValue& operator=(const HeldValue&) = delete;
  AVS_Value& value() { return value_; }

 private:
  const CHostFunctions& host_;
  AVS_Value value_{};
};

AVS_Value IntValue(int n) {
  AVS_Value value{};
  value.type = AVS_VALUE_INT;
  value.d.integer = n;
  return value;
}

AVS_Value StringValue(const char* text) {
  AVS_Value value{};
  value.type = AVS_VALUE_STRING;
  value.d.string = text;
  return value;
}

AVS_Value ArrayValue(const AVS_Value* elements, int count) {
  AVS_Value value{};
  value.type = AVS_VALUE_ARRAY;
  value.array_size = static_cast<short>(count);
  value.d.array = elements;
  return value;
}

// What the host says when avs_invoke finds no filter of that name.
constexpr char kFunctionNotFound[] = "Function Not Found";

}  // namespace

// Frame 0 is held from the moment it is given: if the holder cannot be made, it is released at
// once. A frame the host did not give, with an error, is the host's error.
HostPicture CCreationHost::PictureOf(HostClipPtr clip) {
  AVS_Clip* held_clip = ClipOf(*clip);
  const AVS_VideoInfo* vi = host_.avs_get_video_info(held_clip);
  HostPicture picture;
  if (vi != nullptr) {
    picture.sheet.width = vi->width;
    picture.sheet.height = vi->height;
    picture.sheet.pixel_type = vi->pixel_type;
  }
  const TilesetSheet& sheet = picture.sheet;
  if (ReadsFrameZero({sheet.width, sheet.height, sheet.pixel_type})) {
    AVS_VideoFrame* frame = host_.avs_get_frame(held_clip, 0);
    if (frame == nullptr) {
      const char* error = host_.avs_clip_get_error(held_clip);
      if (error != nullptr) throw HostError(error);
    } else {
      avs_release_video_frame_fn* release = host_.avs_release_video_frame;
      const std::shared_ptr<const void> held(frame, [release](const void* kept) {
        release(static_cast<AVS_VideoFrame*>(const_cast<void*>(kept)));
      });
      const SheetView view{host_.avs_get_read_ptr_p(frame, AVS_DEFAULT_PLANE),
                           host_.avs_get_pitch_p(frame, AVS_DEFAULT_PLANE),
                           host_.avs_get_row_size_p(frame, AVS_DEFAULT_PLANE),
                           host_.avs_get_height_p(frame, AVS_DEFAULT_PLANE)};
      picture.sheet.frame_zero = TilesetPixels::Owned(view, held);
    }
  }
  picture.clip = std::move(clip);
  return picture;
}

HostClipPtr CCreationHost::Invoke(const char* filter, const AVS_Value& args,
                                  const char** arg_names) {
  HeldValue result(host_);
  // The host deep-copies the arguments; the result is ours to release, an error value too.
  result.value() = host_.avs_invoke(env_, filter, args, arg_names);
  const AVS_Value& value = result.value();
  if (value.type == AVS_VALUE_ERROR) {
    const std::string message = value.d.string != nullptr ? value.d.string : "";
    if (message == kFunctionNotFound) {
      throw HostFilterFault(HostFilterFault::Kind::kMissing, filter);
    }
    throw HostFilterFault(HostFilterFault::Kind::kFailed, filter, message);
  }
  if (value.type != AVS_VALUE_CLIP) throw HostFilterFault(HostFilterFault::Kind::kNoClip, filter);
  AVS_Clip* clip = host_.avs_take_clip(value, env_);
  if (clip == nullptr) throw HostFilterFault(HostFilterFault::Kind::kNoClip, filter);
  try {
    return std::make_unique<CHostClip>(host_, clip);
  } catch (...) {
    host_.avs_release_clip(clip);
    throw;
  }
}

HostClipPtr CCreationHost::ConvertedToRgb32(const HostClip& clip) {
  HeldValue source(host_);
  host_.avs_set_to_clip(&source.value(), ClipOf(clip));
  return Invoke("ConvertToRGB32", source.value(), nullptr);
}

// The keyed sheet is the one kept: the pictures it came from are needed no more.
TilesetSheet CCreationHost::TilesetPicture(TilesetArgument tileset, int key_colour) {
  HostPicture picture = tileset.kind == TilesetArgument::Kind::kClip
                            ? PictureOfClip(std::move(tileset.clip))
                            : PictureOfImage(tileset.path);
  if (!picture.sheet.WantsKeying()) return std::move(picture.sheet);
  return KeyedOut(picture, key_colour).sheet;
}

HostPicture CCreationHost::PictureOfClip(HostClipPtr clip) {
  const AVS_VideoInfo* vi = host_.avs_get_video_info(ClipOf(*clip));
  if (vi == nullptr || !NeedsRgb32Conversion(vi->pixel_type)) return PictureOf(std::move(clip));
  return PictureOf(ConvertedToRgb32(*clip));
}

HostPicture CCreationHost::PictureOfImage(const std::string& path) {
  // The host may keep the path beyond this call, so it gets a copy of its own.
  const char* saved_path = host_.avs_save_string(env_, path.c_str(), -1);
  const AVS_Value image_args[kImageSourceArgCount] = {
      StringValue(saved_path), IntValue(kImageSourceEnd), StringValue(kImageSourcePixelType)};
  // The interface's names are not const, though the host only reads them.
  const char* image_arg_names[kImageSourceArgCount];
  std::copy_n(kImageSourceArgNames, kImageSourceArgCount, image_arg_names);
  const HostClipPtr image =
      Invoke("ImageSource", ArrayValue(image_args, kImageSourceArgCount), image_arg_names);
  return PictureOf(ConvertedToRgb32(*image));
}

HostPicture CCreationHost::KeyedOut(const HostPicture& picture, int colour) {
  HeldValue source(host_);
  host_.avs_set_to_clip(&source.value(), ClipOf(*picture.clip));
  const AVS_Value key_args[] = {source.value(), IntValue(colour)};
  return PictureOf(Invoke("ColorKeyMask", ArrayValue(key_args, 2), nullptr));
}

}  // namespace glyphreel
