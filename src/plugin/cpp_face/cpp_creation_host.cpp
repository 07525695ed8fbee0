#include "plugin/cpp_face/cpp_creation_host.h"

#include <memory>
#include <string>
#include <utility>

#include "plugin/creation/avisynth_faces.h"

namespace glyphreel {

namespace {

const PClip& ClipOf(const HostClip& clip) { return static_cast<const CppHostClip&>(clip).clip; }

struct KeptFrame {
  PVideoFrame frame;
};

std::optional<std::string> StringOf(const AVSValue& value) {
  if (!value.IsString()) return std::nullopt;
  return std::string(value.AsString());
}

}  // namespace

// Frame 0 is kept with the host's own frame reference, released when the last holder goes.
HostPicture CppCreationHost::PictureOf(HostClipPtr clip) {
  const VideoInfo& vi = ClipOf(*clip)->GetVideoInfo();
  HostPicture picture;
  picture.sheet.width = vi.width;
  picture.sheet.height = vi.height;
  picture.sheet.pixel_type = vi.pixel_type;
  if (ReadsFrameZero({vi.width, vi.height, vi.pixel_type})) {
    auto kept = std::make_shared<KeptFrame>(KeptFrame{ClipOf(*clip)->GetFrame(0, env_)});
    if (const PVideoFrame& frame = kept->frame) {
      const SheetView view{frame->GetReadPtr(), frame->GetPitch(), frame->GetRowSize(),
                           frame->GetHeight()};
      picture.sheet.frame_zero = TilesetPixels::Owned(view, std::move(kept));
    }
  }
  picture.clip = std::move(clip);
  return picture;
}

HostClipPtr CppCreationHost::Invoke(const char* filter, const AVSValue& args,
                                    const char* const* arg_names) {
  AVSValue result;
  try {
    result = env_->Invoke(filter, args, arg_names);
  } catch (const AvisynthError& error) {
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

HostPicture CppCreationHost::Rgb32Picture(TilesetArgument tileset) {
  if (tileset.kind == TilesetArgument::Kind::kClip) return PictureOfClip(std::move(tileset.clip));
  return PictureOfImage(tileset.path);
}

HostPicture CppCreationHost::PictureOfClip(HostClipPtr clip) {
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

CreationArguments ArgumentsOf(const AVSValue& args) {
  CreationArguments created;
  created.movie_path = StringOf(args[0]).value_or("");
  created.game_folder = StringOf(args[1]);
  const AVSValue& tileset = args[2];
  if (tileset.IsClip()) {
    created.tileset.kind = TilesetArgument::Kind::kClip;
    PClip clip = tileset.AsClip();
    if (clip) created.tileset.clip = std::make_unique<CppHostClip>(std::move(clip));
  } else if (tileset.IsString()) {
    created.tileset.kind = TilesetArgument::Kind::kPath;
    created.tileset.path = tileset.AsString();
  }
  created.colors = StringOf(args[3]);
  return created;
}

}  // namespace glyphreel
