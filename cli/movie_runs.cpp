/*
 * Numbers the runs of equal pictures in a movie, so that neighbouring frames with the same number
 * show the same cells. FrameRuns decodes the whole file, narrows the compared area to the crop,
 * and has SameCells hold each frame against the one before it.
 */
#include "movie_runs.h"

#include <algorithm>
#include <cstring>

#include "movie/decoder.h"
#include "plugin/movie_file.h"

namespace glyphreel::cli {
namespace {

// Whether frames a and b hold the same cells in columns [x0, x1) and rows [y0, y1) of both
// planes; a frame's cells run column by column.
bool SameCells(const DecodedMovie& movie, int64_t a, int64_t b, int x0, int x1, int y0, int y1) {
  const size_t frame = static_cast<size_t>(movie.cells_per_frame);
  const size_t length = static_cast<size_t>(y1 - y0);
  for (int x = x0; x < x1; ++x) {
    // With 25 rows, column 2 from row 5 starts at cell 2 * 25 + 5 = 55 of its frame; one memcmp
    // then covers the column's wanted rows.
    const size_t cell = static_cast<size_t>(x) * static_cast<size_t>(movie.rows) + y0;
    const size_t at_a = static_cast<size_t>(a) * frame + cell;
    const size_t at_b = static_cast<size_t>(b) * frame + cell;
    if (std::memcmp(&movie.glyphs[at_a], &movie.glyphs[at_b], length) != 0 ||
        std::memcmp(&movie.attributes[at_a], &movie.attributes[at_b], length) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<int32_t> FrameRuns(const std::string& path, const std::optional<CellRect>& crop) {
  const std::vector<uint8_t> bytes = ReadMovieFile(path);
  const DecodedMovie movie = DecodeMovie(bytes.data(), bytes.size());
  int x0 = 0, y0 = 0, x1 = movie.columns, y1 = movie.rows;
  if (crop) {
    x0 = crop->x;
    y0 = crop->y;
    x1 = std::min<int>(movie.columns, crop->x + crop->width);
    y1 = std::min<int>(movie.rows, crop->y + crop->height);
  }
  std::vector<int32_t> runs(static_cast<size_t>(std::max(movie.frame_count, 0)));
  for (size_t n = 1; n < runs.size(); ++n) {
    // A crop with no cell inside the grid leaves nothing to compare, so all frames form run 0.
    // Pictures A A B A give 0 0 1 2: a picture that comes back gets a new number.
    const bool same = x0 < x1 && y0 < y1 ? SameCells(movie, n - 1, n, x0, x1, y0, y1) : true;
    runs[n] = runs[n - 1] + (same ? 0 : 1);
  }
  return runs;
}

}  // namespace glyphreel::cli
