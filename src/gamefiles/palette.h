#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace glyphreel {

// The 16 colours of the game's colors.txt, each packed as red << 16 | green << 8 | blue
// (0x00RRGGBB for components 0 to 255; larger or negative components are packed as they are).
// The n-th '[' of the file gives component n, whatever its tag is called, so the file must hold
// exactly 48 each of '[', ':' and ']'. Raises Refusal when the file can't be opened or fails
// that count.
std::vector<uint32_t> LoadPalette(std::string path);

}  // namespace glyphreel
