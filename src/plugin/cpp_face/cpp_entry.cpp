// The plug-in's 2.5 face: the exported entry point, which registers the script function, and the
// creation callback behind it. It only translates; the creation routine decides.
#include <memory>
#include <utility>

#include "host/avisynth.h"
#include "plugin/cpp_face/cpp_arguments.h"
#include "plugin/cpp_face/cpp_creation_host.h"
#include "plugin/cpp_face/cpp_face_clip.h"
#include "plugin/creation/creation.h"
#include "plugin/creation/face_export.h"

namespace glyphreel {

namespace {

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

}  // namespace

AVSValue GLYPHREEL_CDECL CreateGlyphreel(AVSValue args, void* /*user_data*/,
                                         IScriptEnvironment* env) {
  BalanceHostRelease(args);
  // The host's own errors pass as they are; nothing of ours leaves as a C++ exception the host
  // does not know: it hears of every other failure through its own error.
  try {
    CreationArguments arguments = ArgumentsOf(args);
    CppCreationHost host(env);
    PClip clip = new CppFaceClip(CreateMovieClip(std::move(arguments), host));
    return AVSValue(clip);
  } catch (const AvisynthError&) {
    throw;
  } catch (...) {
    env->ThrowError("%s", CreationFailureMessage().c_str());
  }
  return AVSValue();  // not reached: ThrowError never returns
}

}  // namespace glyphreel

// Tileset: the clip form is registered first and the string form second; the host tries the later
// registration first, so a string or absent tileset takes the second and a positional clip falls
// back to the first. Both share one callback, which tells them apart by the argument's type.
extern "C" GLYPHREEL_EXPORT const char* GLYPHREEL_STDCALL
AvisynthPluginInit2(IScriptEnvironment* env) {
  env->AddFunction(glyphreel::kFunctionName, glyphreel::kParamsWithClipTileset,
                   glyphreel::CreateGlyphreel, nullptr);
  env->AddFunction(glyphreel::kFunctionName, glyphreel::kParamsWithPathTileset,
                   glyphreel::CreateGlyphreel, nullptr);
  return glyphreel::kPluginDescription;
}
