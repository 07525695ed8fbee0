// The one place that compiles stb_image_write's implementation. Every file is written through our
// own file code, so stb's fopen-based writers are left out.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
