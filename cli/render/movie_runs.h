#pragma once
// What a render reads of a movie's cells: the grid a crop is measured in, and which movie frames
// draw the same picture as the frame before them, told from their cells alone, before anything
// is drawn.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/arguments.h"

namespace glyphreel {
class MovieStore;
}

namespace glyphreel::cli {

struct MovieCells {
  int32_t columns = 0;  // read for a crop or for the runs, else 0
  int32_t rows = 0;
  // For every frame, the number of its run: frames whose glyph and attribute planes (within the
  // crop, when given) equal the previous frame's share that frame's run; every other frame
  // starts a new one. Runs count up from 0. Empty unless asked for.
  std::vector<int32_t> runs;
};

// The runs of `movie`'s frames, one chunk inflated at a time.
std::vector<int32_t> FrameRuns(const MovieStore& movie, const std::optional<CellRect>& crop);

// For a clip the command did not make (a plug-in's): reads the movie as the plug-in does, once at
// most: not at all when neither a `crop` nor the runs are asked for, the header alone for a crop,
// and every frame, one chunk inflated at a time, for the runs.
MovieCells ReadMovieCells(const std::string& movie, const std::optional<CellRect>& crop,
                          bool with_runs);

}  // namespace glyphreel::cli
