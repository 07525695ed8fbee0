#pragma once
// Pictures from and to image files, for the tests on the game's own files.
#include <string>

#include "reference_drawing.h"

namespace glyphreel::cliptest {

// The image at `path` as an RGB32 picture in memory order (bottom row first), its alpha from
// the file or, for an image without transparency, keyed as the plug-in keys the game's fonts:
// magenta (255, 0, 255, within 10 on each component) becomes alpha 0, all else 255. Width 0
// when the file can't be read.
Picture LoadKeyedImage(const std::string& path);

// Writes the picture (memory order, bottom row first) as a PNG the right way up, no alpha.
bool WritePng(const std::string& path, const Picture& picture);

}  // namespace glyphreel::cliptest
