#pragma once
// Where the movie's cells live once it is decoded. The rest of the clip reaches them only
// through this class: the cells of frame n for drawing, and every cell once for what the renderer
// prepares, so another way of keeping the frames replaces this file alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clip/frame_cells.h"
#include "movie/decoder.h"

namespace glyphreel {

// A stretch of cells, glyph and attribute bytes side by side.
struct CellStretch {
  const uint8_t* glyphs;
  const uint8_t* attributes;
  size_t count;
};

class FrameStore {
 public:
  // Takes the planes of a decoded movie; raises Refusal when they do not match its size.
  explicit FrameStore(DecodedMovie&& movie);

  int32_t columns() const { return columns_; }
  int32_t rows() const { return rows_; }
  int32_t frame_count() const { return frame_count_; }

  // The cells of frame n, 0 <= n < frame_count(); valid as long as the store.
  FrameCells CellsOf(int32_t n) const {
    const size_t first = static_cast<size_t>(n) * static_cast<size_t>(cells_per_frame_);
    return {glyphs_.data() + first, attributes_.data() + first, columns_, rows_};
  }

  // Every cell of every frame, for preparations made once.
  CellStretch EveryCell() const { return {glyphs_.data(), attributes_.data(), glyphs_.size()}; }

 private:
  int32_t columns_;
  int32_t rows_;
  int32_t cells_per_frame_;
  int32_t frame_count_;
  std::vector<uint8_t> glyphs_;
  std::vector<uint8_t> attributes_;
};

}  // namespace glyphreel
