// The plug-in's face to the host: the one exported entry point, which registers the script
// function, and the creation callback behind it.
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "clip/glyphreel_clip.h"
#include "host/avisynth.h"
#include "plugin/movie_file.h"
#include "plugin/tileset.h"
#include "refusal.h"

#if defined(_WIN32)
// Exported by name through the module-definition file of the Windows build.
#define GLYPHREEL_EXPORT
#else
#define GLYPHREEL_EXPORT __attribute__((visibility("default")))
#endif

namespace glyphreel {

namespace {

constexpr char kDefaultGameFolder[] = "C:/Dwarf Fortress/";

// A GCC-built host (ours are, on Linux and on Windows) destroys its by-value copy of the argument
// array itself and then still releases every clip argument once more: a release meant for the
// MSVC convention, where the callee destroys that copy without freeing its elements. Unbalanced,
// the script's own clip would be freed while the script still holds it. One extra reference per
// clip element, taken before anything can fail, makes up for it on every way out of the call.
void BalanceHostRelease(const AVSValue& args) {
  if (!args.IsArray()) return;
  for (int i = 0; i < args.ArraySize(); ++i) {
    if (args[i].IsClip()) {
      PClip clip = args[i].AsClip();
      if (clip) clip->AddRef();
    }
  }
}

std::string StringOr(const AVSValue& value, const std::string& fallback) {
  return value.IsString() ? std::string(value.AsString()) : fallback;
}

// Arguments: 0 movie path, 1 DFdir, 2 tileset (clip or image path), 3 colors. Paths are joined by
// plain concatenation: the default folder's trailing slash gives a doubled one, passed on as is.
AVSValue CreateClip(const AVSValue& args, IScriptEnvironment* env) {
  const std::string movie_path = StringOr(args[0], "");
  if (!HasMovieExtension(movie_path)) {
    env->ThrowError("Glyphreel: Only CMV and CCMV files supported!");
  }
  // Read before anything else is looked at, so a missing movie is the first thing reported.
  std::vector<uint8_t> movie_bytes = ReadMovieFile(movie_path);

  const std::string game_folder = StringOr(args[1], kDefaultGameFolder);
  PClip tileset = AcquireTileset(args[2], game_folder, env);
  const std::string palette_path = StringOr(args[3], game_folder + "/data/init/colors.txt");

  const VideoInfo& tileset_info = tileset->GetVideoInfo();
  if (tileset_info.width < 16 || tileset_info.height < 16) {
    env->ThrowError(
        "Glyphreel: 'tileset' is %dx%d pixels; it must be at least 16x16, a 16 by 16 grid of "
        "glyphs",
        tileset_info.width, tileset_info.height);
  }
  const int glyph_width = tileset_info.width / 16;
  const int glyph_height = tileset_info.height / 16;

  PClip clip =
      new Glyphreel(std::move(movie_bytes), tileset, palette_path, glyph_width, glyph_height, env);
  return AVSValue(clip);
}

}  // namespace

AVSValue GLYPHREEL_CDECL CreateGlyphreel(AVSValue args, void* /*user_data*/,
                                         IScriptEnvironment* env) {
  BalanceHostRelease(args);
  // Nothing of ours may leave as a C++ exception the host does not know: it hears of every
  // failure through its own error.
  try {
    return CreateClip(args, env);
  } catch (const Refusal& refusal) {
    env->ThrowError("%s", refusal.what());
  } catch (const std::bad_alloc&) {
    env->ThrowError("Glyphreel: out of memory while opening the movie");
  } catch (const std::exception& failure) {
    env->ThrowError("Glyphreel: unexpected failure while opening the movie: %s", failure.what());
  }
  return AVSValue();  // not reached: ThrowError never returns
}

}  // namespace glyphreel

// Tileset: the clip form is registered first and the string form second; the host tries the later
// registration first, so a string or absent tileset takes the second and a positional clip falls
// back to the first. Both share one callback, which tells them apart by the argument's type.
extern "C" GLYPHREEL_EXPORT const char* GLYPHREEL_STDCALL
AvisynthPluginInit2(IScriptEnvironment* env) {
  env->AddFunction("Glyphreel", "s[DFdir]s[tileset]c[colors]s", glyphreel::CreateGlyphreel,
                   nullptr);
  env->AddFunction("Glyphreel", "s[DFdir]s[tileset]s[colors]s", glyphreel::CreateGlyphreel,
                   nullptr);
  return "'Glyphreel' - Loads Dwarf Fortress CMV and CCMV movies";
}
