#include "clip/frame_store.h"

#include <algorithm>
#include <utility>

#include "refusal.h"

namespace glyphreel {

namespace {

const DecodedMovie& Checked(const DecodedMovie& movie) {
  const uint64_t cells = static_cast<uint64_t>(movie.columns) * static_cast<uint64_t>(movie.rows);
  const uint64_t plane_bytes = cells * static_cast<uint64_t>(std::max(movie.frame_count, 0));
  if (movie.columns < 1 || movie.rows < 1 || movie.frame_count < 0 || movie.cells_per_frame < 0 ||
      static_cast<uint64_t>(movie.cells_per_frame) != cells || movie.glyphs.size() != plane_bytes ||
      movie.attributes.size() != plane_bytes) {
    throw Refusal("Glyphreel: the decoded movie's planes do not match its size");
  }
  return movie;
}

}  // namespace

FrameStore::FrameStore(DecodedMovie&& movie)
    : columns_(Checked(movie).columns),
      rows_(movie.rows),
      cells_per_frame_(movie.cells_per_frame),
      frame_count_(movie.frame_count),
      glyphs_(std::move(movie.glyphs)),
      attributes_(std::move(movie.attributes)) {}

}  // namespace glyphreel
