#include "plugin/tileset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "gamefiles/font_name.h"
#include "gamefiles/tag_lookup.h"
#include "host/avisynth.h"

namespace glyphreel {

namespace {

constexpr int kKeyColour = 0xFF00FF;  // magenta, the game's "transparent" colour

// A host filter, with its own errors marked as ours-but-not-the-user's. Only the Invoke is inside
// the guard: a refusal of our own must never come out with this prefix.
AVSValue InvokeGuarded(IScriptEnvironment* env, const char* filter, const AVSValue& args,
                       const char* const* arg_names) {
  try {
    return env->Invoke(filter, args, arg_names);
  } catch (const AvisynthError& error) {
    // As an argument, never as the format: a '%' in the host's text stays a '%'.
    env->ThrowError("Glyphreel internal error:\n%s", error.msg);
  } catch (const IScriptEnvironment::NotFound&) {
    // Left to travel on, the host could take this for "no function named Glyphreel".
    env->ThrowError("Glyphreel: this host has no '%s' filter, which the tileset needs", filter);
  }
  return AVSValue();  // not reached: ThrowError never returns
}

PClip InvokeForClip(IScriptEnvironment* env, const char* filter, const AVSValue& args,
                    const char* const* arg_names = nullptr) {
  PClip clip = InvokeGuarded(env, filter, args, arg_names).AsClip();
  if (!clip) env->ThrowError("Glyphreel: the host's '%s' gave no clip for the tileset", filter);
  return clip;
}

PClip LoadImage(const std::string& image_path, IScriptEnvironment* env) {
  // The host may keep the path beyond this call, so it gets a copy of its own.
  const char* saved_path = env->SaveString(image_path.c_str());
  const AVSValue image_args[] = {AVSValue(saved_path), AVSValue(0), AVSValue("RGB32")};
  static const char* const kImageArgNames[] = {nullptr, "end", "pixel_type"};
  PClip image = InvokeForClip(env, "ImageSource", AVSValue(image_args, 3), kImageArgNames);
  return InvokeForClip(env, "ConvertToRGB32", AVSValue(image));
}

// The init file is read even when the script names the image itself: a game folder without one
// is refused either way.
std::string FontImagePath(const AVSValue& tileset, const std::string& game_folder,
                          IScriptEnvironment* env) {
  std::ifstream init_file(game_folder + "/data/init/init.txt", std::ios::in | std::ios::binary);
  if (!init_file.is_open()) env->ThrowError("Glyphreel: Invalid 'DFdir'!");
  const std::string init_text = ReadWholeFile(init_file);
  const std::string font_name = FontFileName(init_text, game_folder + "/data/art/");
  if (tileset.IsString()) return tileset.AsString();
  return game_folder + "/data/art/" + font_name;
}

// The scan reads four bytes a pixel, and so does the renderer.
PClip RequireRgb32(PClip clip, IScriptEnvironment* env) {
  const int pixel_type = clip->GetVideoInfo().pixel_type;
  if (pixel_type != VideoInfo::CS_BGR32) {
    env->ThrowError("Glyphreel: 'tileset' could not be brought to RGB32 (pixel type 0x%08X)",
                    static_cast<unsigned>(pixel_type));
  }
  return clip;
}

// Whatever RGB the script gave (24-bit, or the deeper kinds of newer hosts), the host brings it
// to RGB32 first, with alpha 255 where the picture had none.
PClip ScriptClipAsRgb32(const AVSValue& tileset, IScriptEnvironment* env) {
  PClip clip = tileset.AsClip();
  if (!clip || !clip->GetVideoInfo().IsRGB()) {
    env->ThrowError("Glyphreel: 'tileset' clips must be RGB!");
  }
  if (clip->GetVideoInfo().pixel_type == VideoInfo::CS_BGR32) return clip;
  return RequireRgb32(InvokeForClip(env, "ConvertToRGB32", AVSValue(clip)), env);
}

// Whether any alpha byte of frame 0 is below 255. Rows are taken as they lie in the buffer, a
// pitch apart; a frame smaller than the clip claims is read only as far as it goes.
bool HasOwnTransparency(const PClip& tileset, IScriptEnvironment* env) {
  const VideoInfo& vi = tileset->GetVideoInfo();
  if (vi.width <= 0 || vi.height <= 0) return false;
  const PVideoFrame frame = tileset->GetFrame(0, env);
  if (!frame) env->ThrowError("Glyphreel: the 'tileset' clip gave no frame 0");
  const int width = std::min(vi.width, frame->GetRowSize() / 4);
  const int height = std::min(vi.height, frame->GetHeight());
  const uint8_t* rows = frame->GetReadPtr();
  const ptrdiff_t pitch = frame->GetPitch();
  for (int r = 0; r < height; ++r) {
    const uint8_t* row = rows + r * pitch;
    for (int x = 0; x < width; ++x) {
      if (row[4 * x + 3] < 255) return true;
    }
  }
  return false;
}

}  // namespace

PClip AcquireTileset(const AVSValue& tileset, const std::string& game_folder,
                     IScriptEnvironment* env) {
  PClip sheet = tileset.IsClip()
                    ? ScriptClipAsRgb32(tileset, env)
                    : RequireRgb32(LoadImage(FontImagePath(tileset, game_folder, env), env), env);

  if (!HasOwnTransparency(sheet, env)) {
    const AVSValue key_args[] = {AVSValue(sheet), AVSValue(kKeyColour)};
    sheet = RequireRgb32(InvokeForClip(env, "ColorKeyMask", AVSValue(key_args, 2)), env);
  }
  return sheet;
}

}  // namespace glyphreel
