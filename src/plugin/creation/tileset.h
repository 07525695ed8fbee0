#pragma once
// Turns the script's `tileset` argument into the sheet whose frame 0 the movie clip judges and
// keeps.
#include <string>

#include "plugin/creation/creation.h"

namespace glyphreel {

// A clip given by the script, an image path, or nothing (the game's own font, named by FULLFONT
// in the game folder's init.txt), asked of the host as an RGB32 picture with its frame 0; a picture
// without transparency of its own has its magenta keyed out. Failures of the host filters used here
// come back prefixed "Glyphreel internal error:\n"; every other error raised here is a "Glyphreel:
// " refusal or the host's own, unchanged.
TilesetSheet AcquireTileset(TilesetArgument tileset, const std::string& game_folder,
                            CreationHost& host);

}  // namespace glyphreel
