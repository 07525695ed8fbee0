// The one place that compiles stb_image_write's implementation. Every file is written through our
// own file code, so stb's fopen-based writers are left out, and the deflate step is zlib's, many
// times faster than stb's own on frames of a few megabytes.
#include <zlib.h>

#include <cstdlib>

namespace {

// zlib's default level: on our frames as small as stb's own level 8, and much faster.
unsigned char* ZlibCompress(unsigned char* data, int size, int* out_size, int /*quality*/) {
  uLongf bound = compressBound(static_cast<uLong>(size));
  // stb frees the result with free().
  auto* out = static_cast<unsigned char*>(std::malloc(bound));
  if (out == nullptr) return nullptr;
  if (compress2(out, &bound, data, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *out_size = static_cast<int>(bound);
  return out;
}

}  // namespace

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STBIW_ZLIB_COMPRESS ZlibCompress
#include <stb/stb_image_write.h>
