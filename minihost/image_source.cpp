// ImageSource: one still image as a clip, read with stb_image (PNG of every colour type and bit
// depth, BMP). Numbered sequences (a printf pattern in the name) are refused.
//
// The messages keep the wording of the real host's image reader, which decodes with DevIL, so
// scripts and plug-ins see the same texts with either host; the decoder here is stb_image.
#include <stb/stb_image.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>

#include "minihost/host_filters.h"
#include "minihost/script_environment.h"
#include "minihost/still_clip.h"

namespace minihost {
namespace {

[[noreturn]] void ReaderError(IScriptEnvironment* env, const char* reason,
                              const std::string& path) {
  // Thrown here rather than through env->ThrowError, which compilers cannot see never returns.
  throw AvisynthError(env->Sprintf(
      "ImageReader: error '%s' in DevIL library.\nreading file \"%s\"\nDevIL version 178.", reason,
      path.c_str()));
}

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

using StbPixels = std::unique_ptr<stbi_uc, void (*)(void*)>;

// Decodes `path` to 8-bit R,G,B,A rows, top first: alpha 255 where the file has none.
StbPixels Decode(IScriptEnvironment* env, const std::string& path, int* width, int* height) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) ReaderError(env, "Could not open file", path);
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) ReaderError(env, "Could not open file", path);
  int channels = 0;
  StbPixels pixels(stbi_load_from_file(file, width, height, &channels, 4), stbi_image_free);
  std::fclose(file);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    ReaderError(env, reason != nullptr ? reason : "Could not load image", path);
  }
  return pixels;
}

}  // namespace

AVSValue GLYPHREEL_CDECL CreateImageSource(AVSValue args, void* user_data,
                                           IScriptEnvironment* env) {
  auto* host = static_cast<ScriptEnvironment*>(user_data);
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
  const std::string dir = host->WorkingDir();
  if (*file == '\0') ReaderError(env, "Invalid extension", dir + "/./");
  const long long frames = static_cast<long long>(end) - start + 1;
  if (frames < 1 || frames > 0x7FFFFFFF) {
    env->ThrowError("ImageReader: end (%d) must not be before start (%d)", end, start);
  }
  unsigned fps_num = 0;
  unsigned fps_den = 0;
  FrameRate(env, fps, &fps_num, &fps_den);

  std::filesystem::path path(file);
  if (path.is_relative()) path = std::filesystem::path(dir) / path;
  const std::string absolute = path.lexically_normal().string();

  int width = 0;
  int height = 0;
  StbPixels rgba = Decode(env, absolute, &width, &height);
  const int bytes = pixel_type == VideoInfo::CS_BGR32 ? 4 : 3;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> rows(count * bytes);
  for (size_t i = 0; i < count; ++i) {
    const stbi_uc* p = rgba.get() + 4 * i;
    uint8_t* q = rows.data() + bytes * i;
    q[0] = p[2];
    q[1] = p[1];
    q[2] = p[0];
    if (bytes == 4) q[3] = p[3];
  }
  rgba.reset();
  return MakeStillClip(env, pixel_type, width, height, rows, static_cast<int>(frames), fps_num,
                       fps_den);
}

}  // namespace minihost
