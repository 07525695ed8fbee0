#pragma once
// The main job on a movie like gameplay: 80 x 25 cells at 100 fps drawn with an 8 x 12
// tileset, runs of identical frames (menus, pauses) between runs of frames that change a few
// hundred cells each, about 60 % of the frames repeating the one before. Prints a table of
// renders and then
//   ratio mp4/running-time   wall time of `render -o X.mp4` / the movie's running time
//   ratio mp4/encode-unique  the same wall time / ffmpeg alone encoding only the distinct
//                            frames with the same settings from a file in memory
//   ratio mp4-ffmpeg/mp4-builtin  `render --ffmpeg ffmpeg -o X.mp4` (the Windows build's only
//                            way) / the built-in encoder's render of the same movie
#include <cstdint>
#include <string>
#include <vector>

namespace glyphreel::bench {

// Runs argv (argv[0] a path) with standard input from `input` and standard output into `output`
// (either empty: /dev/null); true when it exited with status 0.
bool RunProgram(const std::vector<std::string>& argv, const std::string& input,
                const std::string& output);

// `frames` frames long; returns the process exit status.
int RunGameplayBench(const std::string& command, const std::string& examples,
                     const std::string& folder, int64_t frames);

}  // namespace glyphreel::bench
