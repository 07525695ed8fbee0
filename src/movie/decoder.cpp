#include "movie/decoder.h"

#include <algorithm>
#include <new>
#include <string>

#include "movie/chunk_inflater.h"
#include "movie/cmv_chunks.h"
#include "movie/movie_header.h"
#include "refusal.h"

namespace glyphreel {
namespace {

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
  const uint64_t frames = FramesInChunk(inflated.size(), cells);
  const uint64_t frames_so_far = movie.glyphs.size() / cells;
  CheckFrameTotal(frames_so_far, frames);
  if ((frames_so_far + frames) * cells > movie.glyphs.max_size()) throw std::bad_alloc();
  for (uint64_t frame = 0; frame < frames; ++frame) {
    const size_t glyphs_at = static_cast<size_t>(frame * frame_bytes);
    AppendPadded(movie.glyphs, inflated, glyphs_at, static_cast<size_t>(cells));
    AppendPadded(movie.attributes, inflated, glyphs_at + static_cast<size_t>(cells),
                 static_cast<size_t>(cells));
  }
}

void DecodeCmvChunks(const uint8_t* data, size_t size, uint64_t start, DecodedMovie& movie) {
  ForEachCmvChunk(data, size, start, [&](const CmvChunk& chunk) {
    SplitFrames(InflateChunk(chunk.stream, chunk.length, chunk.offset), movie);
  });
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
  CheckCcmvLength(header, size);
  const uint64_t cells = CcmvCellCount(header);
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
  return DecodeMovie(ReadMovieHeader(data, size), data, size);
}

DecodedMovie DecodeMovie(const MovieHeader& header, const uint8_t* data, size_t size) {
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
