/*
 * Carries out a creation's requests through the C++ AviSynth interface. Clips travel as PClip
 * inside CppHostClip, and each filter call goes through Invoke, which turns host exceptions and
 * empty results into HostFilterFault. An image file becomes a clip by ImageSource and then
 * ConvertToRGB32, while ArgumentsOf unpacks the script's values by position.
 */
#include "plugin/cpp_creation_host.h"

#include <string>
#include <utility>

#include "plugin/glyphreel_clip.h"

namespace glyphreel {

namespace {

// The cast is unchecked, so callers must pass only clips wrapped as CppHostClip.
const PClip& ClipOf(const HostClip& clip) { return static_cast<const CppHostClip&>(clip).clip; }

// An empty optional means the script gave no string, which stays distinct from an empty one.
std::optional<std::string> StringOf(const AVSValue& value) {
  if (!value.IsString()) return std::nullopt;
  return std::string(value.AsString());
}

}  // namespace

HostClipFacts CppCreationHost::FactsOf(const HostClip& clip) {
  const VideoInfo& vi = ClipOf(clip)->GetVideoInfo();
  return {vi.width, vi.height, vi.pixel_type};
}

TilesetPixels CppCreationHost::FrameZeroOf(const HostClip& clip) {
  return KeepFrameZero(ClipOf(clip), env_);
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
  // An empty clip is refused here, so callers can dereference what Invoke returns without a null
  // test.
  if (!clip) throw HostFilterFault(HostFilterFault::Kind::kNoClip, filter);
  return std::make_unique<CppHostClip>(std::move(clip));
}

HostClipPtr CppCreationHost::LoadImageAsRgb32(const std::string& path) {
  // The host may keep the path beyond this call, so it gets a copy of its own.
  const char* saved_path = env_->SaveString(path.c_str());
  const AVSValue image_args[] = {AVSValue(saved_path), AVSValue(0), AVSValue("RGB32")};
  // The null name leaves the path positional; the other names pair by index with their values, and
  // an end of 0 limits the clip to frame 0.
  static const char* const kImageArgNames[] = {nullptr, "end", "pixel_type"};
  const HostClipPtr image = Invoke("ImageSource", AVSValue(image_args, 3), kImageArgNames);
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
  // An omitted tileset is neither clip nor string, so created.tileset then keeps its default
  // state.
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
