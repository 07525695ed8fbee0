/*
 * Builds a text report about a movie in two steps: facts are gathered into a MovieSummary, then
 * laid out as labelled lines. SummarizeMovieFile checks the name, reads the bytes and hands them
 * to SummarizeMovie, which takes kind, version and sound count from the header, and grid, frames
 * and delay from the fully decoded movie. FormatMovieSummary works from the summary alone and
 * derives rate, duration and memory from it.
 */
#include "movie_info.h"

#include <cstdio>

#include "movie/decoder.h"
#include "plugin/movie_file.h"
#include "refusal.h"

namespace glyphreel::cli {
namespace {

// Pads the name to ten columns so that the values line up; a name of ten characters or more would
// run into its value.
std::string Line(const char* name, const std::string& value) {
  char label[16];
  std::snprintf(label, sizeof label, "%-10s", name);
  return label + value + "\n";
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The denominator must not be 0, as the remainder is taken in integers. 100/4 gives "25 fps
// (100/4)" and 100/3 gives "33.33 fps (100/3)".
std::string Rate(unsigned numerator, unsigned denominator) {
  const double fps = static_cast<double>(numerator) / denominator;
  const bool whole = numerator % denominator == 0;
  return Fixed(fps, whole ? 0 : 2) + " fps (" + std::to_string(numerator) + "/" +
         std::to_string(denominator) + ")";
}

}  // namespace

MovieSummary SummarizeMovie(const uint8_t* data, size_t size) {
  const MovieHeader header = ReadMovieHeader(data, size);
  const DecodedMovie movie = DecodeMovie(data, size);
  MovieSummary summary;
  summary.kind = header.kind;
  summary.version = header.version;
  summary.columns = movie.columns;
  summary.rows = movie.rows;
  summary.frames = movie.frame_count;
  summary.delay = movie.delay;
  summary.sound_count = header.sound_count;
  // A stored delay of 0 or below becomes 1, which keeps the denominator above 0 for the divisions
  // in the report.
  summary.fps_denominator =
      movie.is_cmv && movie.delay > 0 ? static_cast<unsigned>(movie.delay) : 1;
  return summary;
}

MovieSummary SummarizeMovieFile(const std::string& path) {
  if (!HasMovieExtension(path)) throw Refusal("Glyphreel: Only CMV and CCMV files supported!");
  const std::vector<uint8_t> bytes = ReadMovieFile(path);
  return SummarizeMovie(bytes.data(), bytes.size());
}

std::string FormatMovieSummary(const std::string& path, const MovieSummary& summary) {
  std::string text = Line("movie", path);
  if (summary.kind == MovieKind::kCmv) {
    text +=
        Line("kind", "CMV version " + std::to_string(summary.version) +
                         (summary.version == kCmvVersion10001 ? " (with a sound section)" : ""));
  } else {
    text += Line("kind", "CCMV");
  }
  text += Line("grid",
               std::to_string(summary.columns) + " x " + std::to_string(summary.rows) + " cells");
  text += Line("frames", std::to_string(summary.frames));
  const std::string rate = Rate(summary.fps_numerator, summary.fps_denominator);
  if (summary.kind == MovieKind::kCcmv) {
    text += Line("delay", "none stored; CCMVs play at " + rate);
  } else if (summary.delay > 0) {
    text += Line("delay", std::to_string(summary.delay) + "/100 s a frame: " + rate);
  } else {
    text += Line("delay", std::to_string(summary.delay) + " (taken as 1): " + rate);
  }
  // With a numerator of 100, 250 frames at delay 5 last 250 * 5 / 100 = 12.50 s.
  const double seconds =
      static_cast<double>(summary.frames) * summary.fps_denominator / summary.fps_numerator;
  text += Line("duration", Fixed(seconds, 2) + " s");
  if (summary.kind == MovieKind::kCmv && summary.version == kCmvVersion10001) {
    text += Line("sounds", std::to_string(summary.sound_count) + " (never played by the plug-in)");
  }
  // The leading 2.0 makes the whole product floating point, so a large movie cannot overflow an
  // int. 80 x 25 cells and 1000 frames are 4,000,000 bytes, shown as 3.8 MiB.
  const double mebibytes =
      2.0 * summary.columns * summary.rows * summary.frames / (1024.0 * 1024.0);
  text += Line("memory",
               Fixed(mebibytes, 1) + " MiB held by a clip of this movie (2 bytes a cell a frame)");
  return text;
}

}  // namespace glyphreel::cli
