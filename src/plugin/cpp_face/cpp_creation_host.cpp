/*
 * Makes the tileset sheet by running the 2.5 host's own filters. A script clip is converted only
 * when it is RGB but not RGB32, an image path goes through ImageSource and then ConvertToRGB32,
 * and either result may pass through ColorKeyMask. Each filter call goes through Invoke, which
 * turns the host's errors into HostFilterFault, and each resulting clip is read by PictureOf,
 * which fetches frame 0 at most once.
 */
#include "plugin/cpp_face/cpp_creation_host.h"

#include <memory>
#include <string>
#include <utility>

#include "plugin/creation/avisynth_faces.h"

namespace glyphreel {

namespace {

// The downcast is unchecked: it holds because the clips reaching it are made as CppHostClip, in
// ArgumentsOf or in Invoke.
const PClip& ClipOf(const HostClip& clip) { return static_cast<const CppHostClip&>(clip).clip; }

struct KeptFrame {
  PVideoFrame frame;
};

}  // namespace

// Frame 0 is kept with the host's own frame reference, released when the last holder goes.
HostPicture CppCreationHost::PictureOf(HostClipPtr clip) {
  const VideoInfo& vi = ClipOf(*clip)->GetVideoInfo();
  HostPicture picture;
  picture.sheet.width = vi.width;
  picture.sheet.height = vi.height;
  picture.sheet.pixel_type = vi.pixel_type;
  // Other formats and empty sizes leave frame_zero unset and pass on the facts alone, so no frame
  // is requested from a clip that will be refused.
  if (ReadsFrameZero({vi.width, vi.height, vi.pixel_type})) {
    auto kept = std::make_shared<KeptFrame>(KeptFrame{ClipOf(*clip)->GetFrame(0, env_)});
    if (const PVideoFrame& frame = kept->frame) {
      const SheetView view{frame->GetReadPtr(), frame->GetPitch(), frame->GetRowSize(),
                           frame->GetHeight()};
      // The view holds bare pointers into the frame, so ownership of the kept frame travels with
      // it; the pixels stay readable after the clip and this function's locals are gone.
      picture.sheet.frame_zero = TilesetPixels::Owned(view, std::move(kept));
    }
  }
  // Moved last, since vi refers to data reached through this clip and ClipOf(*clip) is used above.
  picture.clip = std::move(clip);
  return picture;
}

HostClipPtr CppCreationHost::Invoke(const char* filter, const AVSValue& args,
                                    const char* const* arg_names) {
  AVSValue result;
  try {
    result = env_->Invoke(filter, args, arg_names);
  } catch (const AvisynthError& error) {
    // The fault copies the message into its own string, so it does not depend on the host's text
    // once this handler ends.
    throw HostFilterFault(HostFilterFault::Kind::kFailed, filter, error.msg);
  } catch (const IScriptEnvironment::NotFound&) {
    throw HostFilterFault(HostFilterFault::Kind::kMissing, filter);
  }
  PClip clip = result.AsClip();
  if (!clip) throw HostFilterFault(HostFilterFault::Kind::kNoClip, filter);
  return std::make_unique<CppHostClip>(std::move(clip));
}

HostClipPtr CppCreationHost::ConvertedToRgb32(const HostClip& clip) {
  return Invoke("ConvertToRGB32", AVSValue(ClipOf(clip)));
}

// The keyed sheet is the one kept: the pictures it came from are needed no more.
TilesetSheet CppCreationHost::TilesetPicture(TilesetArgument tileset, int key_colour) {
  HostPicture picture = tileset.kind == TilesetArgument::Kind::kClip
                            ? PictureOfClip(std::move(tileset.clip))
                            : PictureOfImage(tileset.path);
  // Only the sheet leaves: the picture's clip is released on return, while frame 0 lives on
  // through the sheet's own hold.
  if (!picture.sheet.WantsKeying()) return std::move(picture.sheet);
  return KeyedOut(picture, key_colour).sheet;
}

HostPicture CppCreationHost::PictureOfClip(HostClipPtr clip) {
  // A clip that is not RGB also takes this branch, unconverted, so that AcquireTileset sees its
  // real pixel type and can refuse it.
  if (!NeedsRgb32Conversion(ClipOf(*clip)->GetVideoInfo().pixel_type)) {
    return PictureOf(std::move(clip));
  }
  return PictureOf(ConvertedToRgb32(*clip));
}

HostPicture CppCreationHost::PictureOfImage(const std::string& path) {
  // The host may keep the path beyond this call, so it gets a copy of its own.
  const char* saved_path = env_->SaveString(path.c_str());
  const AVSValue image_args[kImageSourceArgCount] = {
      AVSValue(saved_path), AVSValue(kImageSourceEnd), AVSValue(kImageSourcePixelType)};
  const HostClipPtr image =
      Invoke("ImageSource", AVSValue(image_args, kImageSourceArgCount), kImageSourceArgNames);
  return PictureOf(ConvertedToRgb32(*image));
}

HostPicture CppCreationHost::KeyedOut(const HostPicture& picture, int colour) {
  const AVSValue key_args[] = {AVSValue(ClipOf(*picture.clip)), AVSValue(colour)};
  return PictureOf(Invoke("ColorKeyMask", AVSValue(key_args, 2)));
}

}  // namespace glyphreel
