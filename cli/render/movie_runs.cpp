/*
 * Groups a movie's frames into runs by comparing each frame's cells with those of the frame
 * before, and reads no more of the file than the answer needs. ReadMovieCells opens the movie,
 * FrameRuns walks its frames in order, and SameCells compares two of them inside the crop.
 */
#include "render/movie_runs.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "movie/movie_file.h"
#include "movie/movie_header.h"
#include "movie/movie_store.h"

namespace glyphreel::cli {
namespace {

// Whether two frames hold the same cells in columns [x0, x1) and rows [y0, y1) of both planes;
// a frame's cells run column by column.
bool SameCells(const uint8_t* glyphs_a, const uint8_t* attributes_a, const uint8_t* glyphs_b,
               const uint8_t* attributes_b, int rows, int x0, int x1, int y0, int y1) {
  // Rows of one column lie together, so one comparison per plane covers a column: with 25 rows,
  // column 2 and y0 = 5, it starts at cell 55. y1 must not be below y0, or the length would wrap
  // to a huge value.
  const size_t length = static_cast<size_t>(y1 - y0);
  for (int x = x0; x < x1; ++x) {
    const size_t cell = static_cast<size_t>(x) * static_cast<size_t>(rows) + y0;
    if (std::memcmp(glyphs_a + cell, glyphs_b + cell, length) != 0 ||
        std::memcmp(attributes_a + cell, attributes_b + cell, length) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<int32_t> FrameRuns(const MovieStore& store, const std::optional<CellRect>& crop) {
  int x0 = 0, y0 = 0, x1 = store.columns(), y1 = store.rows();
  if (crop) {
    x0 = crop->x;
    y0 = crop->y;
    x1 = std::min<int>(store.columns(), crop->x + crop->width);
    y1 = std::min<int>(store.rows(), crop->y + crop->height);
  }
  std::vector<int32_t> runs(static_cast<size_t>(std::max(store.frame_count(), 0)));
  const uint8_t* glyphs = nullptr;
  const uint8_t* attributes = nullptr;
  // The previous frame's planes are compared after Next has moved on, so the walk must keep them
  // readable for one more step. Frames A A B A get the runs 0 0 1 2: a picture that returns later
  // starts a new run.
  for (FrameWalk walk(store); walk.Next();) {
    const size_t n = static_cast<size_t>(walk.frame());
    if (n > 0) {
      // A crop wholly outside the grid leaves no cells, so all frames share run 0 and SameCells
      // never sees an empty or reversed range.
      const bool same = x0 >= x1 || y0 >= y1 ||
                        SameCells(glyphs, attributes, walk.glyphs(), walk.attributes(),
                                  store.rows(), x0, x1, y0, y1);
      runs[n] = runs[n - 1] + (same ? 0 : 1);
    }
    glyphs = walk.glyphs();
    attributes = walk.attributes();
  }
  return runs;
}

MovieCells ReadMovieCells(const std::string& movie, const std::optional<CellRect>& crop,
                          bool with_runs) {
  MovieCells cells;
  if (!with_runs) {
    if (crop) {
      const MovieHeader header = ReadMovieFileHeader(movie);
      cells.columns = header.columns;
      cells.rows = header.rows;
    }
    return cells;
  }
  std::vector<uint8_t> bytes = ReadMovieFile(movie);
  // The header is read before the bytes are moved into the store.
  const MovieHeader header = ReadMovieHeader(bytes.data(), bytes.size());
  // The walk inflates one chunk at a time: the long movie is never decoded whole.
  const MovieStore store = MovieStore::Open(header, std::move(bytes));
  cells.columns = store.columns();
  cells.rows = store.rows();
  cells.runs = FrameRuns(store, crop);
  return cells;
}

}  // namespace glyphreel::cli
