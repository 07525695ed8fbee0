#pragma once
// Writes Dwarf Fortress movies from frames given as cells, and the raw pieces (headers, chunks,
// zlib streams) from which malformed movies are put together.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace glyphreel::moviewriter {

using Bytes = std::vector<uint8_t>;

// One frame, columns * rows cells each, column-major: the cell in column x and row y is at
// x * rows + y. An attribute is foreground (bits 0-2), background (bits 3-5) and bright (bit 6).
struct Frame {
  std::vector<uint8_t> glyphs;
  std::vector<uint8_t> attributes;
};

struct CmvOptions {
  uint32_t version = 10000;  // 10000, 10001 (with a sound section) or 10005
  int32_t delay = 2;
  uint32_t sound_count = 0;  // version 10001: this many 50-byte sound names
  // How many frames go into each chunk, in order; they must add up to the number of frames.
  // Empty: all frames in one chunk (none when there are no frames). A 0 makes a chunk that
  // inflates to nothing.
  std::vector<int> frames_per_chunk;
  // Bytes appended inside every chunk after the end of its zlib stream.
  size_t trailing_bytes_in_chunk = 0;
};

Bytes WriteCmv(int32_t columns, int32_t rows, const std::vector<Frame>& frames,
               const CmvOptions& options = {});

// Splits every attribute back into the CCMV's foreground, background and bright bytes; bit 7
// has no place in a CCMV and is lost.
Bytes WriteCcmv(int32_t columns, int32_t rows, const std::vector<Frame>& frames);

// One CCMV cell as stored: four bytes, the colour bytes unconstrained.
struct CcmvCell {
  uint8_t glyph;
  uint8_t foreground;
  uint8_t background;
  uint8_t bright;
};

// A CCMV header with the given frame count followed by exactly the given cells, which need not
// match the count (for cut-off files) or fill whole frames.
Bytes WriteCcmvCells(int32_t frame_count, int32_t columns, int32_t rows,
                     const std::vector<CcmvCell>& cells);

// --- Pieces for hand-made movies ---

// A frame whose every cell holds `glyph` and `attribute`.
Frame UniformFrame(int32_t columns, int32_t rows, uint8_t glyph, uint8_t attribute);

// Frames laid out as a chunk inflates to: per frame, all glyphs and then all attributes.
Bytes InflatedFrames(const std::vector<Frame>& frames);

// `raw` as one complete zlib stream (two-byte header, deflate data, Adler-32 trailer).
Bytes Compress(const Bytes& raw);

// A chunk: the 4-byte length of `stream` and then `stream`.
Bytes Chunk(const Bytes& stream);
// A chunk that declares `declared_length` whatever the number of bytes that follow.
Bytes Chunk(uint32_t declared_length, const Bytes& stream);

// A CMV header up to the first chunk; version 10001 gets its sound count, zero-filled names and
// a zeroed timing table.
Bytes CmvHeader(uint32_t version, int32_t columns, int32_t rows, int32_t delay,
                uint32_t sound_count = 0);

// 32-bit little-endian words, and joining pieces.
Bytes Words(std::initializer_list<uint32_t> words);
void Append(Bytes& to, const Bytes& piece);
Bytes Join(std::initializer_list<Bytes> pieces);

// Writes `bytes` to `path`, replacing any file there; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace glyphreel::moviewriter
