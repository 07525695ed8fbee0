#pragma once
// Turns the script's `tileset` argument into the RGB32 clip whose frame 0 is the glyph sheet.
#include <string>

#include "host/avisynth.h"

namespace glyphreel {

// `tileset` is argument 2 of the script call as the host passed it: a clip, an image path, or
// undefined (the game's own font, named by FULLFONT in the game folder's init.txt). The result is
// always RGB32; an image without transparency of its own has its magenta keyed out. Errors of the
// host filters used here come back prefixed "Glyphreel internal error:\n"; every other error
// raised here is a "Glyphreel: " refusal or passes from the host unchanged.
PClip AcquireTileset(const AVSValue& tileset, const std::string& game_folder,
                     IScriptEnvironment* env);

}  // namespace glyphreel
