#pragma once
// Turns the script's `tileset` argument into the RGB32 sheet whose frame 0 the movie clip keeps.
#include <string>

#include "plugin/creation/creation.h"

namespace glyphreel {

// A clip given by the script, an image path, or nothing (the game's own font, named by FULLFONT
// in the game folder's init.txt). The result is always RGB32, with the host clip that gives its
// frame 0 held by the sheet's frame source; an image without transparency of
// its own has its magenta keyed out. Failures of the host filters used here come back prefixed
// "Glyphreel internal error:\n"; every other error raised here is a "Glyphreel: " refusal or the
// host's own, unchanged.
TilesetSheet AcquireTileset(TilesetArgument tileset, const std::string& game_folder,
                            CreationHost& host);

}  // namespace glyphreel
