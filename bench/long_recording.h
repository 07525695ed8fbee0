#pragma once
// Synthetic recordings as long as wanted, like a busy fortress's: 80 x 25 cells, most of which
// stay from frame to frame while about ten change, every glyph and colour occurring, in chunks of
// 200 frames as the game writes them. They compress to some 110 bytes a frame (the real
// recordings we have take about 70). Written a chunk at a time, so an hour of play needs no more
// memory than one chunk.
#include <string>

namespace glyphreel::bench {

inline constexpr int kRecordingColumns = 80;
inline constexpr int kRecordingRows = 25;
inline constexpr int kRecordingChunkFrames = 200;

// Writes `frames` frames at 100 fps to `path` (through a temporary name, so a cut-short run
// leaves nothing). The same `frames` always gives the same bytes. Throws on failure.
// Other grids (`columns` x `rows`) change the same share of their cells a frame.
void WriteLongRecording(const std::string& path, int frames, int columns = kRecordingColumns,
                        int rows = kRecordingRows);

}  // namespace glyphreel::bench
