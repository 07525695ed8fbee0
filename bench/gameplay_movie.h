#pragma once
// The benchmarks' movie like gameplay: 80 x 25 cells at 100 fps, a map of common glyphs in a few
// colours; runs of 5 to 40 frames that each change 200 to 400 cells alternate with runs of 6 to
// 64 frames that repeat the last, in chunks of 200 frames as the game writes them.
#include <cstdint>
#include <string>
#include <vector>

namespace glyphreel::bench {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// Writes `count` frames into folder/gameplay.cmv and returns its path. `distinct` gets the
// frames that differ from the one before (frame 0 included).
std::string WriteGameplayMovie(const std::string& folder, int64_t count,
                               std::vector<int64_t>& distinct);

}  // namespace glyphreel::bench
