#pragma once
// The game folder a call without DFdir reads: where the game's first hosts (on Windows) had it.
// Paths are joined to it by plain concatenation, so its trailing slash gives a doubled one. The
// command names it too, in its script and in its hints.
namespace glyphreel {

inline constexpr char kDefaultGameFolder[] = "C:/Dwarf Fortress/";

}  // namespace glyphreel
