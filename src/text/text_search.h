#pragma once
// Finding the moments a text was on the screen of a movie: one pass over its frames in order,
// comparing glyph codes, with the frames held as the frame store holds them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "movie/movie_store.h"

namespace glyphreel {

struct TextQuery {
  std::string text;          // UTF-8; each character must be one code page 437 shows
  bool ignore_case = false;  // A-Z and a-z alike (no other letters)
  size_t limit = 0;          // report at most this many hits; 0: all
};

// The text at one row and column over a run of consecutive frames that all show it there.
struct TextHit {
  int32_t first_frame;
  int32_t last_frame;
  int64_t centiseconds;  // when first_frame begins
  int32_t row;           // 0 the top
  int32_t column;        // 0 the left
  std::string line;      // the row's text in first_frame
};

// Hands each hit to `found` in movie order (by first frame, then row, then column); `found`
// returns false to stop there. A space of the text matches an empty cell (0x00), a space (0x20)
// and 0xFF alike. `stop` is asked between frames; when it says true, the search ends at once
// with what was handed so far. Raises Refusal for an empty text or one holding a character no
// glyph shows, and what FrameWalk raises.
void FindText(const MovieStore& store, const TextQuery& query,
              const std::function<bool(const TextHit&)>& found,
              const std::function<bool()>& stop = nullptr);

// When frame n begins, in hundredths of a second: a stored delay below 1 plays as 1.
int64_t FrameCentiseconds(const MovieStore& store, int32_t frame);

}  // namespace glyphreel
