/*
 * Resolves an image name against a base folder, then decodes the file with stb_image into tightly
 * packed BGRA. Refusals raised once the path is settled quote that same path.
 */
#include "image/image_file.h"
#include "files/file_name.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace glyphreel {

namespace {

[[noreturn]] void RefuseImage(const char* reason, const std::string& path) {
  throw ImageError("ImageReader: error '" + std::string(reason) + "' reading file \"" + path +
                   "\" (decoded with stb_image)");
}

using StbPixels = std::unique_ptr<stbi_uc, void (*)(void*)>;

}  // namespace

std::string ImagePathFrom(const std::string& file, const std::string& base_folder) {
  std::filesystem::path path = files::PathOfName(file);
  if (path.is_relative()) path = files::PathOfName(base_folder) / path;
  return files::NameOfPath(path.lexically_normal());
}

BgraImage ReadImageFile(const std::string& file, const std::string& base_folder) {
  // Joined to the base folder, an empty name would give the folder itself, so it is refused first.
  if (file.empty()) RefuseImage("Invalid extension", base_folder + "/./");
  const std::string path = ImagePathFrom(file, base_folder);
  std::error_code error;
  // With the error_code overload a failed lookup yields false and becomes an ImageError, not a
  // filesystem_error.
  if (!std::filesystem::is_regular_file(files::PathOfName(path), error))
    RefuseImage("Could not open file", path);
  FILE* stream = files::OpenFile(path, "rb");
  if (stream == nullptr) RefuseImage("Could not open file", path);
  BgraImage image;
  int channels = 0;
  // The 4 asks for RGBA whatever the file holds, so `channels` plays no part in the copy below.
  StbPixels rgba(stbi_load_from_file(stream, &image.width, &image.height, &channels, 4),
                 stbi_image_free);
  std::fclose(stream);
  if (!rgba) {
    const char* reason = stbi_failure_reason();
    RefuseImage(reason != nullptr ? reason : "Could not load image", path);
  }
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  image.pixels.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const stbi_uc* p = rgba.get() + 4 * i;
    uint8_t* q = image.pixels.data() + 4 * i;
    // Red and blue change places: RGBA 10, 20, 30, 255 is stored as 30, 20, 10, 255.
    q[0] = p[2];
    q[1] = p[1];
    q[2] = p[0];
    q[3] = p[3];
  }
  return image;
}

}  // namespace glyphreel
