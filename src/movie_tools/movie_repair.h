#pragma once
// `glyphreel repair`: a recording cut off by a crash (or damaged inside a chunk) becomes a movie
// of every whole frame it still holds, which the plug-in reads with the count the report gives. A
// movie the plug-in reads as it stands is copied byte for byte.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glyphreel {

struct RepairReport {
  bool intact = false;               // nothing was wrong: the output is a copy of the input
  int64_t frames_kept = 0;           // as the plug-in will count them in the output
  std::vector<std::string> dropped;  // what was left out and why, one sentence each
};

// Reads `input` whole, writes the repaired movie to `output` (through `output`.partial, which
// takes the name only when complete) and says what it did. A CMV of more frames than the plug-in
// counts keeps the frames up to its limit, and a cut CCMV never gets a frame count that would
// make it read as another kind of file. Throws ToolFailure for a file that is no movie, one
// that holds no whole frame, a zlib-wrapped one at any level (unwrap comes first), an output
// that is the input, read and write failures, or when `stop_requested` answers true
// (Interrupted); the plug-in's own refusal of a header passes as glyphreel::Refusal.
RepairReport RepairMovie(const std::string& input, const std::string& output,
                         const std::function<bool()>& stop_requested);

}  // namespace glyphreel
