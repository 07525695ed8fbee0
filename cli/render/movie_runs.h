#pragma once
// Which movie frames draw the same picture as the frame before them, told from their cells
// alone, before anything is drawn.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/arguments.h"

namespace glyphreel::cli {

// For every frame of the movie, the number of its run: frames whose glyph and attribute planes
// (within `crop`, when given) equal the previous frame's share that frame's run; every other
// frame starts a new one. Runs count up from 0. Reads the movie as the plug-in does.
std::vector<int32_t> FrameRuns(const std::string& movie, const std::optional<CellRect>& crop);

}  // namespace glyphreel::cli
