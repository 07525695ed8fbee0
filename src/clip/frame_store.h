#pragma once
// Where the movie's cells live. The rest of the clip reaches them only through this class: the
// cells of frame n for drawing, and every cell once for what the renderer prepares. A CMV is
// kept as its compressed chunks with a few inflated ones at hand (movie/movie_store.h), so a
// clip costs about its file size in memory; a CCMV as its two decoded planes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clip/frame_cells.h"
#include "movie/movie_store.h"

namespace glyphreel {

// The cells of one frame and what keeps them alive while this value lives.
struct HeldFrameCells {
  FrameCells cells;
  StoredFrame kept;
};

class FrameStore {
 public:
  // Takes the movie bytes (surveyed as they arrived, or not at all), whose header is read already,
  // checks the whole movie and raises Refusal for every movie the decoder refuses, with its
  // message; lets std::bad_alloc through.
  FrameStore(const MovieHeader& header, ArrivedMovie movie);

  int32_t columns() const { return movie_.columns(); }
  int32_t rows() const { return movie_.rows(); }
  int32_t frame_count() const { return movie_.frame_count(); }
  FrameRate frame_rate() const { return movie_.header().frame_rate(); }

  // The cells of frame n, 0 <= n < frame_count(). Any number of threads may ask at once. May
  // have to inflate the frame's chunk, and so raise std::bad_alloc.
  HeldFrameCells CellsOf(int32_t n) const;

  // Every cell of every frame, for preparations made once: a frame at a time, in order.
  CellStretchWalk EveryCell() const;

  // The movie as it is held, for those who read its screens' text.
  const MovieStore& movie() const { return movie_; }

 private:
  MovieStore movie_;
};

}  // namespace glyphreel
