#pragma once
// Playing a movie in the terminal it was asked from, at its own timing.
#include <cstdint>
#include <string>
#include <vector>

#include "movie/movie_store.h"
#include "screen/terminal_colours.h"

namespace glyphreel::cli {

// What the keys do to the playing movie; a position is movie time in hundredths of a second.
struct PlayState {
  double position = 0;
  double speed = 1;
  bool paused = false;
  bool quit = false;
};

// Applies the keys typed (bytes as a terminal sends them, arrows included) to `state`, for a
// movie `length` hundredths long whose frames last `frame_time` hundredths each.
void ApplyKeys(const std::string& keys, double length, double frame_time, PlayState& state);

// The screen: the frame's cells that fit the terminal, from the top left, and the status line
// on the terminal's last row.
std::string DrawScreen(const StoredFrame& frame, const MovieStore& store,
                       const std::vector<uint32_t>& palette, ColourDepth depth, int columns,
                       int rows, const std::string& status);

// Until the end, q or a stop signal (raised as Interrupted); the terminal is given back as it
// was on every way out.
void PlayInTerminal(const MovieStore& store, const std::vector<uint32_t>& palette,
                    int32_t first_frame);

}  // namespace glyphreel::cli
