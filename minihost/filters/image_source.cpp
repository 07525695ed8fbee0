// ImageSource: one still image as a clip, read by the shared image reader (PNG of every colour
// type and bit depth, BMP). Numbered sequences (a printf pattern in the name) are refused. The
// messages follow the real host's reader in form ("ImageReader: ..."), and say what this host
// decodes with.
#include <strings.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "image/image_file.h"
#include "minihost/filters/host_filters.h"
#include "minihost/still_clip.h"

namespace minihost {
namespace {

int PixelTypeNamed(IScriptEnvironment* env, const char* name) {
  if (strcasecmp(name, "rgb24") == 0) return VideoInfo::CS_BGR24;
  if (strcasecmp(name, "rgb32") == 0 || strcasecmp(name, "rgb") == 0) return VideoInfo::CS_BGR32;
  for (const char* other : {"y8", "y16", "rgb48", "rgb64"}) {
    if (strcasecmp(name, other) == 0) {
      env->ThrowError(
          "ImageReader: pixel_type \"%s\" is not supported by this host (use "
          "\"rgb24\" or \"rgb32\")",
          name);
    }
  }
  throw AvisynthError(env->Sprintf(
      "ImageReader: invalid pixel_type \"%s\" (e.g. \"rgb24\", \"rgb32\", \"rgb\")", name));
}

// 24 → 24/1; a fractional rate to thousandths.
void FrameRate(IScriptEnvironment* env, double fps, unsigned* num, unsigned* den) {
  if (!(fps > 0) || fps > 1e6) env->ThrowError("ImageReader: invalid fps %g", fps);
  if (fps == std::floor(fps)) {
    *num = static_cast<unsigned>(fps);
    *den = 1;
    return;
  }
  unsigned n = static_cast<unsigned>(std::lround(fps * 1000));
  unsigned g = std::gcd(n, 1000u);
  *num = n / g;
  *den = 1000u / g;
}

glyphreel::BgraImage ReadImage(IScriptEnvironment* env, const char* file, const std::string& dir) {
  try {
    return glyphreel::ReadImageFile(file, dir);
  } catch (const glyphreel::ImageError& error) {
    // Thrown here rather than through env->ThrowError, which compilers cannot see never returns.
    throw AvisynthError(env->SaveString(error.what()));
  }
}

}  // namespace

AVSValue GLYPHREEL_CDECL CreateImageSource(AVSValue args, void* user_data,
                                           IScriptEnvironment* env) {
  auto* host = static_cast<FilterEnvironment*>(user_data);
  const char* file = args[0].AsString("./%06d.ebmp");
  const int start = args[1].AsInt(0);
  const int end = args[2].AsInt(1000);
  const double fps = args[3].AsFloat(24.0);
  const bool info = args[5].AsBool(false);
  const int pixel_type = PixelTypeNamed(env, args[6].AsString("rgb24"));

  if (info) env->ThrowError("ImageReader: info=true is not supported by this host");
  if (std::strchr(file, '%') != nullptr) {
    env->ThrowError(
        "ImageReader: numbered image sequences are not supported by this host; "
        "give the name of one image (\"%s\")",
        file);
  }
  // The reader judges an empty name before any other argument.
  if (*file == '\0') ReadImage(env, file, host->WorkingDir());
  const long long frames = static_cast<long long>(end) - start + 1;
  if (frames < 1 || frames > 0x7FFFFFFF) {
    env->ThrowError("ImageReader: end (%d) must not be before start (%d)", end, start);
  }
  unsigned fps_num = 0;
  unsigned fps_den = 0;
  FrameRate(env, fps, &fps_num, &fps_den);

  glyphreel::BgraImage image = ReadImage(env, file, host->WorkingDir());
  std::vector<uint8_t> rows = std::move(image.pixels);
  if (pixel_type == VideoInfo::CS_BGR24) {
    const size_t count = rows.size() / 4;
    for (size_t i = 0; i < count; ++i) std::memmove(&rows[3 * i], &rows[4 * i], 3);
    rows.resize(3 * count);
  }
  return MakeStillClip(env, pixel_type, image.width, image.height, rows, static_cast<int>(frames),
                       fps_num, fps_den);
}

}  // namespace minihost
