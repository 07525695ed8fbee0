/*
 * Answers requests for cells from the movie store, either one frame at a time or as a walk over
 * all frames.
 */
#include "clip/frame_store.h"

#include <utility>

namespace glyphreel {

FrameStore::FrameStore(const MovieHeader& header, ArrivedMovie movie)
    : movie_(MovieStore::Open(header, std::move(movie))) {}

HeldFrameCells FrameStore::CellsOf(int32_t n) const {
  StoredFrame frame = movie_.Frame(n);
  const FrameCells cells{frame.glyphs, frame.attributes, columns(), rows()};
  return {cells, std::move(frame)};
}

// The returned function captures this, so it must not be called after the store is destroyed.
CellStretchWalk FrameStore::EveryCell() const {
  return [this](const std::function<void(const CellStretch&)>& see) {
    const size_t cells = static_cast<uint32_t>(movie_.cells_per_frame());
    for (FrameWalk walk(movie_); walk.Next();) see({walk.glyphs(), walk.attributes(), cells});
  };
}

}  // namespace glyphreel
