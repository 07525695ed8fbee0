#include "movie/decoder.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "movie/byte_words.h"
#include "movie/chunk_inflater.h"
#include "movie/counted.h"
#include "movie/movie_header.h"
#include "refusal.h"

namespace glyphreel {
namespace {

constexpr uint64_t kMaxFrames = std::numeric_limits<int32_t>::max();

// Appends `count` bytes of `source` from `from` on; bytes past its end count as 0, which is how
// a chunk's last, partial frame is completed.
void AppendPadded(std::vector<uint8_t>& plane, const std::vector<uint8_t>& source, size_t from,
                  size_t count) {
  const size_t present = from < source.size() ? std::min(count, source.size() - from) : 0;
  const auto begin = source.begin() + static_cast<std::ptrdiff_t>(present ? from : 0);
  plane.insert(plane.end(), begin, begin + static_cast<std::ptrdiff_t>(present));
  plane.resize(plane.size() + (count - present), 0);
}

// An inflated chunk holds whole frames, each the glyphs of all its cells and then their
// attributes.
void SplitFrames(const std::vector<uint8_t>& inflated, DecodedMovie& movie) {
  const uint64_t cells = static_cast<uint64_t>(movie.cells_per_frame);
  const uint64_t frame_bytes = 2 * cells;
  const uint64_t frames = (inflated.size() + frame_bytes - 1) / frame_bytes;
  const uint64_t frames_so_far = movie.glyphs.size() / cells;
  if (frames_so_far + frames > kMaxFrames) {
    throw Refusal("Glyphreel: the CMV movie has too many frames: more than " +
                  std::to_string(kMaxFrames));
  }
  if ((frames_so_far + frames) * cells > movie.glyphs.max_size()) throw std::bad_alloc();
  for (uint64_t frame = 0; frame < frames; ++frame) {
    const size_t glyphs_at = static_cast<size_t>(frame * frame_bytes);
    AppendPadded(movie.glyphs, inflated, glyphs_at, static_cast<size_t>(cells));
    AppendPadded(movie.attributes, inflated, glyphs_at + static_cast<size_t>(cells),
                 static_cast<size_t>(cells));
  }
}

std::string ChunkAt(uint64_t offset) {
  return "the chunk at byte offset " + std::to_string(offset);
}

// Chunks run from the start offset to the end of the file, each a 32-bit length and that many
// bytes of zlib stream.
void DecodeCmvChunks(const uint8_t* data, size_t size, uint64_t start, DecodedMovie& movie) {
  const uint64_t end = size;
  for (uint64_t at = start; at < end;) {
    const uint64_t left = end - at;
    if (left < 4) {
      throw Refusal("Glyphreel: the CMV movie is cut off: " + ChunkAt(at) +
                    " needs 4 bytes for its length, but the file has only " + std::to_string(left) +
                    " left");
    }
    const uint32_t length = ReadUnsignedWord(data, static_cast<size_t>(at));
    if (length > left - 4) {
      throw Refusal("Glyphreel: the CMV movie is cut off: " + ChunkAt(at) + " declares " +
                    std::to_string(length) + " compressed bytes, but the file has only " +
                    std::to_string(left - 4) + " after its length");
    }
    SplitFrames(InflateChunk(data + at + 4, length, at), movie);
    at += 4 + uint64_t{length};
  }
  movie.frame_count = static_cast<int32_t>(movie.glyphs.size() / movie.cells_per_frame);
  // The planes grew without knowing their final size and live as long as the clip: give back
  // the spare capacity, one plane at a time to keep the peak low.
  movie.glyphs.shrink_to_fit();
  movie.attributes.shrink_to_fit();
}

// The colour bytes are folded unmasked: a foreground above 7 spills into the background bits and
// a background above 7 into the bright bit and bit 7, as the movies' own player shows them.
uint8_t FoldAttribute(uint8_t foreground, uint8_t background, uint8_t bright) {
  return static_cast<uint8_t>(foreground | background << 3 | (bright != 0 ? 0x40 : 0));
}

void DecodeCcmvCells(const uint8_t* data, size_t size, const MovieHeader& header,
                     DecodedMovie& movie) {
  const uint64_t cells = uint64_t{static_cast<uint32_t>(movie.cells_per_frame)} *
                         static_cast<uint32_t>(header.ccmv_frame_count);
  const uint64_t needed = header.start_offset + 4 * cells;
  if (size < needed) {
    throw Refusal("Glyphreel: the CCMV movie is cut off: " +
                  Counted(header.ccmv_frame_count, "frame", "frames") + " of " +
                  std::to_string(header.columns) + " by " + std::to_string(header.rows) +
                  " cells need a file of " + std::to_string(needed) + " bytes, but it has " +
                  std::to_string(size));
  }
  movie.glyphs.resize(static_cast<size_t>(cells));
  movie.attributes.resize(static_cast<size_t>(cells));
  const uint8_t* cell = data + header.start_offset;
  for (size_t i = 0; i < cells; ++i, cell += 4) {
    movie.glyphs[i] = cell[0];
    movie.attributes[i] = FoldAttribute(cell[1], cell[2], cell[3]);
  }
  movie.frame_count = header.ccmv_frame_count;
}

}  // namespace

DecodedMovie DecodeMovie(const uint8_t* data, size_t size) {
  const MovieHeader header = ReadMovieHeader(data, size);
  DecodedMovie movie{};
  movie.is_cmv = header.kind == MovieKind::kCmv;
  movie.columns = header.columns;
  movie.rows = header.rows;
  movie.cells_per_frame = header.cells_per_frame();
  movie.delay = header.delay;
  if (movie.is_cmv) {
    DecodeCmvChunks(data, size, header.start_offset, movie);
  } else {
    DecodeCcmvCells(data, size, header, movie);
  }
  return movie;
}

}  // namespace glyphreel
