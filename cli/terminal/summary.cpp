/*
 * Builds the closing line of a render, choosing a decimal unit for the size and the singular for a
 * count of one.
 */
#include "terminal/summary.h"

#include <cstdio>

namespace glyphreel::cli {

std::string SizeText(uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const double value = static_cast<double>(bytes);
  char text[32];
  // Each unit up to where its one decimal would round to 1000.
  if (bytes < 999950) {
    // 999949 bytes print as 999.9 kB; one byte more would round to 1000.0 kB, so it goes on to the
    // next branch as 1.0 MB.
    std::snprintf(text, sizeof text, "%.1f kB", value / 1e3);
  } else if (bytes < uint64_t{999950000}) {
    std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.2f GB", value / 1e9);
  }
  return text;
}

std::string RenderSummary(const std::string& what, uint64_t bytes, double seconds, int64_t frames) {
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.2f s", seconds);
  return "wrote " + what + ": " + SizeText(bytes) + ", " + duration + ", " +
         std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

}  // namespace glyphreel::cli
