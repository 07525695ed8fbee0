// stb_image's code, compiled once for the benchmark's tileset.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
