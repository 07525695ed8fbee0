/*
 * Carries out the creation's tileset steps on a 2.5 host. Clips travel wrapped in CppHostClip and
 * are unwrapped by ClipOf, so the result of one filter can be the input of the next. Filter calls
 * go through Invoke, which turns the host's exceptions into HostFilterFault, the form the shared
 * creation code understands. Pixels leave through FrameZeroOf together with the frame that owns
 * them.
 */
#include "plugin/cpp_face/cpp_creation_host.h"

#include <memory>
#include <string>
#include <utility>

#include "plugin/creation/avisynth_faces.h"

namespace glyphreel {

namespace {

// The cast is unchecked: a clip given to this host must be a CppHostClip, as Invoke and
// ArgumentsOf make them. The reference is good only while the wrapper lives.
const PClip& ClipOf(const HostClip& clip) { return static_cast<const CppHostClip&>(clip).clip; }

struct KeptFrame {
  PVideoFrame frame;
};

std::optional<std::string> StringOf(const AVSValue& value) {
  if (!value.IsString()) return std::nullopt;
  return std::string(value.AsString());
}

}  // namespace

HostClipFacts CppCreationHost::FactsOf(const HostClip& clip) {
  const VideoInfo& vi = ClipOf(clip)->GetVideoInfo();
  return {vi.width, vi.height, vi.pixel_type};
}

// Kept with the host's own frame reference, released when the last holder goes.
TilesetPixels CppCreationHost::FrameZeroOf(const HostClip& clip) {
  auto kept = std::make_shared<KeptFrame>(KeptFrame{ClipOf(clip)->GetFrame(0, env_)});
  const PVideoFrame& frame = kept->frame;
  if (!frame) return TilesetPixels::Owned({nullptr, 0, 0, 0}, nullptr);
  // The view points into the frame. Moving `kept` hands over its holder, not the frame itself, so
  // these pointers stay valid.
  const SheetView view{frame->GetReadPtr(), frame->GetPitch(), frame->GetRowSize(),
                       frame->GetHeight()};
  return TilesetPixels::Owned(view, std::move(kept));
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
  // A null clip stops here, so callers may dereference what Invoke returns.
  if (!clip) throw HostFilterFault(HostFilterFault::Kind::kNoClip, filter);
  return std::make_unique<CppHostClip>(std::move(clip));
}

HostClipPtr CppCreationHost::LoadImageAsRgb32(const std::string& path) {
  // The host may keep the path beyond this call, so it gets a copy of its own.
  const char* saved_path = env_->SaveString(path.c_str());
  const AVSValue image_args[kImageSourceArgCount] = {
      AVSValue(saved_path), AVSValue(kImageSourceEnd), AVSValue(kImageSourcePixelType)};
  const HostClipPtr image =
      Invoke("ImageSource", AVSValue(image_args, kImageSourceArgCount), kImageSourceArgNames);
  return ConvertToRgb32(*image);
}

HostClipPtr CppCreationHost::ConvertToRgb32(const HostClip& clip) {
  return Invoke("ConvertToRGB32", AVSValue(ClipOf(clip)));
}

HostClipPtr CppCreationHost::KeyOutColour(const HostClip& clip, int colour) {
  const AVSValue key_args[] = {AVSValue(ClipOf(clip)), AVSValue(colour)};
  return Invoke("ColorKeyMask", AVSValue(key_args, 2));
}

CreationArguments ArgumentsOf(const AVSValue& args) {
  CreationArguments created;
  created.movie_path = StringOf(args[0]).value_or("");
  created.game_folder = StringOf(args[1]);
  const AVSValue& tileset = args[2];
  // A clip value holding null still becomes kClip, so the tileset code refuses it instead of
  // falling back to the game's font. A value that is neither clip nor string stays kAbsent.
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
