/*
 * Registers the built-in filters as script functions, each name with its parameter string and
 * creation callback.
 */
#include "minihost/filters/host_filters.h"

namespace minihost {

void RegisterHostFilters(IScriptEnvironment& env, FilterEnvironment& files) {
  const char* image = "[file]s[start]i[end]i[fps]f[use_devil]b[info]b[pixel_type]s";
  // `files` is passed by address, so it must outlive both functions.
  env.AddFunction("ImageSource", image, CreateImageSource, &files);
  env.AddFunction("ImageReader", image, CreateImageSource, &files);
  env.AddFunction("ConvertToRGB32",
                  "c[matrix]s[interlaced]b[ChromaInPlacement]s[chromaresample]s[param1]f"
                  "[param2]f[param3]f[bits]i[quality]b",
                  CreateConvertToRGB32, nullptr);
  // The empty brackets make the tolerances optional and unnamed; they arrive as args[2] to
  // args[4].
  env.AddFunction("ColorKeyMask", "ci[]i[]i[]i", CreateColorKeyMask, nullptr);
}

}  // namespace minihost
