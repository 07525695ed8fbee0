#pragma once
// The line a finished render ends with, on standard error whether or not it is a terminal:
// what was written, how large, how long it plays and how many frames it holds.
#include <cstdint>
#include <string>

namespace glyphreel::cli {

// "812 bytes", "41.3 kB", "2.4 MB", "1.20 GB": decimal units, as upload limits are stated.
std::string SizeText(uint64_t bytes);

// "wrote WHAT: SIZE, SECONDS s, FRAMES frames", WHAT as given (a quoted name, or a description
// of several files).
std::string RenderSummary(const std::string& what, uint64_t bytes, double seconds, int64_t frames);

}  // namespace glyphreel::cli
