/*
 * Builds CMV and CCMV movies in memory from frames of glyph and attribute planes. WriteCmv checks
 * the frames against the grid, writes a header, then runs the frames of a chunk through
 * InflatedFrames, Compress and Chunk; WriteCcmv turns cells into four uncompressed bytes instead.
 * The functions share no state and hand byte vectors on, so a test can stop at a stage, alter the
 * bytes and join the rest by hand. Header fields and declared chunk lengths are written as given,
 * without a check.
 */
#include "movie_writer.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace glyphreel::moviewriter {
namespace {

constexpr size_t kSoundNameSize = 50;
// 12,800 bytes, written as zeros behind the sound names.
constexpr size_t kSoundTimingTableSize = 200 * 16 * 4;

// Shifts the low byte out first, so the result does not depend on the host's byte order: 10001
// (0x2711) becomes 11 27 00 00.
void AppendWord(Bytes& to, uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) to.push_back(static_cast<uint8_t>(word >> shift));
}

size_t CellsPerFrame(int32_t columns, int32_t rows) {
  // Must come before the casts, which would turn -1 into a huge size_t. Zero passes and gives
  // frames without cells.
  if (columns < 0 || rows < 0) throw std::invalid_argument("negative movie grid");
  return static_cast<size_t>(columns) * static_cast<size_t>(rows);
}

void CheckFrame(const Frame& frame, size_t cells) {
  if (frame.glyphs.size() != cells || frame.attributes.size() != cells) {
    throw std::invalid_argument("a frame's planes do not match the movie's grid");
  }
}

// The sizes returned add up to the number of frames, which WriteCmv relies on when it steps
// through them. With 5 frames, {2, 0, 3} gives frames 0-1, an empty chunk and frames 2-4.
std::vector<int> ChunkSizes(const std::vector<Frame>& frames, const CmvOptions& options) {
  if (options.frames_per_chunk.empty()) {
    return frames.empty() ? std::vector<int>{} : std::vector<int>{static_cast<int>(frames.size())};
  }
  size_t total = 0;
  for (int n : options.frames_per_chunk) {
    // Without this, a negative entry could wrap round to a matching sum: {-1, 4} would add up to
    // 3.
    if (n < 0) throw std::invalid_argument("negative frames_per_chunk entry");
    total += static_cast<size_t>(n);
  }
  if (total != frames.size()) {
    throw std::invalid_argument("frames_per_chunk does not add up to the number of frames");
  }
  return options.frames_per_chunk;
}

}  // namespace

Frame UniformFrame(int32_t columns, int32_t rows, uint8_t glyph, uint8_t attribute) {
  const size_t cells = CellsPerFrame(columns, rows);
  return Frame{std::vector<uint8_t>(cells, glyph), std::vector<uint8_t>(cells, attribute)};
}

Bytes InflatedFrames(const std::vector<Frame>& frames) {
  Bytes raw;
  for (const Frame& frame : frames) {
    if (frame.glyphs.size() != frame.attributes.size()) {
      throw std::invalid_argument("a frame's glyph and attribute planes differ in size");
    }
    Append(raw, frame.glyphs);
    Append(raw, frame.attributes);
  }
  return raw;
}

Bytes Compress(const Bytes& raw) {
  // compressBound gives the worst case, so the output buffer is large enough even for data that
  // does not shrink. compress2 then overwrites length with the bytes it really used, and the
  // resize below cuts off the rest.
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  Bytes stream(length);
  if (compress2(stream.data(), &length, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not compress a chunk");
  }
  stream.resize(length);
  return stream;
}

Bytes Chunk(const Bytes& stream) { return Chunk(static_cast<uint32_t>(stream.size()), stream); }

Bytes Chunk(uint32_t declared_length, const Bytes& stream) {
  Bytes chunk;
  AppendWord(chunk, declared_length);
  Append(chunk, stream);
  return chunk;
}

// The first four words make 16 bytes, and sound_count is ignored unless the version is 10001. That
// version with 2 sounds takes 16 + 4 + 100 + 12,800 = 12,920 bytes. Negative sizes or delays keep
// their two's complement bits, so a test can write them.
Bytes CmvHeader(uint32_t version, int32_t columns, int32_t rows, int32_t delay,
                uint32_t sound_count) {
  Bytes header = Words({version, static_cast<uint32_t>(columns), static_cast<uint32_t>(rows),
                        static_cast<uint32_t>(delay)});
  if (version == 10001) {
    AppendWord(header, sound_count);
    header.resize(header.size() + kSoundNameSize * sound_count + kSoundTimingTableSize, 0);
  }
  return header;
}

Bytes WriteCmv(int32_t columns, int32_t rows, const std::vector<Frame>& frames,
               const CmvOptions& options) {
  const size_t cells = CellsPerFrame(columns, rows);
  for (const Frame& frame : frames) CheckFrame(frame, cells);
  Bytes movie = CmvHeader(options.version, columns, rows, options.delay, options.sound_count);
  auto next = frames.begin();
  for (int count : ChunkSizes(frames, options)) {
    Bytes stream = Compress(InflatedFrames(std::vector<Frame>(next, next + count)));
    next += count;
    // Added before Chunk measures the stream, so the declared length covers these bytes too.
    stream.resize(stream.size() + options.trailing_bytes_in_chunk, 0xA5);
    Append(movie, Chunk(stream));
  }
  return movie;
}

Bytes WriteCcmvCells(int32_t frame_count, int32_t columns, int32_t rows,
                     const std::vector<CcmvCell>& cells) {
  Bytes movie = Words({static_cast<uint32_t>(frame_count), static_cast<uint32_t>(columns),
                       static_cast<uint32_t>(rows)});
  for (const CcmvCell& cell : cells) {
    movie.insert(movie.end(), {cell.glyph, cell.foreground, cell.background, cell.bright});
  }
  return movie;
}

Bytes WriteCcmv(int32_t columns, int32_t rows, const std::vector<Frame>& frames) {
  const size_t cells = CellsPerFrame(columns, rows);
  std::vector<CcmvCell> stored;
  for (const Frame& frame : frames) {
    CheckFrame(frame, cells);
    for (size_t i = 0; i < cells; ++i) {
      // Attribute 0x5A (binary 1 011 010) splits into foreground 2, background 3 and bright 1.
      const uint8_t attribute = frame.attributes[i];
      stored.push_back(CcmvCell{frame.glyphs[i], static_cast<uint8_t>(attribute & 7),
                                static_cast<uint8_t>(attribute >> 3 & 7),
                                static_cast<uint8_t>(attribute >> 6 & 1)});
    }
  }
  return WriteCcmvCells(static_cast<int32_t>(frames.size()), columns, rows, stored);
}

Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes bytes;
  for (uint32_t word : words) AppendWord(bytes, word);
  return bytes;
}

void Append(Bytes& to, const Bytes& piece) { to.insert(to.end(), piece.begin(), piece.end()); }

Bytes Join(std::initializer_list<Bytes> pieces) {
  Bytes joined;
  for (const Bytes& piece : pieces) Append(joined, piece);
  return joined;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a write that fails late shows up here. A failed
  // open also leaves the stream in a failed state, so the one check below covers opening, writing
  // and closing.
  file.close();
  if (!file) throw std::runtime_error("could not write " + path);
}

}  // namespace glyphreel::moviewriter
