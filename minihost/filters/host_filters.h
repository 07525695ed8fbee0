#pragma once
// The host filters a 2.5 plug-in may Invoke, registered by the environment itself with the
// parameter strings and defaults of the real host's:
//   ImageSource / ImageReader "[file]s[start]i[end]i[fps]f[use_devil]b[info]b[pixel_type]s"
//   ConvertToRGB32 "c[matrix]s[interlaced]b[ChromaInPlacement]s[chromaresample]s[param1]f
//                   [param2]f[param3]f[bits]i[quality]b" (only the clip is used)
//   ColorKeyMask "ci[]i[]i[]i" (clip, colour, tolerances for blue, green, red)
#include <string>

#include "host/avisynth.h"

namespace minihost {

// What the filters need of the environment that registers them, beyond the plug-in interface.
class FilterEnvironment {
 public:
  // The folder relative paths are taken from.
  virtual std::string WorkingDir() = 0;

 protected:
  ~FilterEnvironment() = default;
};

// Registers the filters in `env`; the image filters take their relative paths from `files`.
void RegisterHostFilters(IScriptEnvironment& env, FilterEnvironment& files);

AVSValue GLYPHREEL_CDECL CreateImageSource(AVSValue args, void* env, IScriptEnvironment*);
AVSValue GLYPHREEL_CDECL CreateConvertToRGB32(AVSValue args, void*, IScriptEnvironment* env);
AVSValue GLYPHREEL_CDECL CreateColorKeyMask(AVSValue args, void*, IScriptEnvironment* env);

}  // namespace minihost
