/*
 * Turns a movie's bytes into figures, and those figures into the text of a report.
 * SummarizeMovieFile checks the name, reads the file and hands the bytes to SummarizeMovie, which
 * surveys them and works out the memory a clip needs. FormatMovieSummary works from the finished
 * summary alone and never goes back to the movie. Both steps treat the two kinds apart: a CCMV
 * counts every frame as held, a CMV its file plus a limited number of inflated chunks.
 */
#include "movies/movie_info.h"

#include <cstdio>

#include "movie/chunk_cache.h"
#include "movie/chunk_index.h"
#include "movie/counted.h"
#include "movie/movie_file.h"
#include "refusal.h"

namespace glyphreel::cli {
namespace {

// Pads the name to ten columns so the values line up; the buffer cuts a name off after 15
// characters.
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

// The denominator must not be 0, as the remainder is an integer division. 100/4 gives "25 fps
// (100/4)", 100/3 gives "33.33 fps (100/3)".
std::string Rate(unsigned numerator, unsigned denominator) {
  const double fps = static_cast<double>(numerator) / denominator;
  const bool whole = numerator % denominator == 0;
  return Fixed(fps, whole ? 0 : 2) + " fps (" + std::to_string(numerator) + "/" +
         std::to_string(denominator) + ")";
}

}  // namespace

MovieSummary SummarizeMovie(const uint8_t* data, size_t size) {
  // Checked and counted as a clip does when it is made, holding no more than the clip would.
  const MovieSurvey survey = SurveyMovie(data, size);
  const MovieHeader& header = survey.header;
  const bool is_cmv = header.kind == MovieKind::kCmv;
  MovieSummary summary;
  summary.header = header;
  summary.frames = survey.frame_count;
  // Starting from 2.0 keeps the whole product in floating point, so a large grid cannot overflow
  // an integer. An 80 x 25 grid takes 4000 bytes a frame.
  const double cell_bytes = 2.0 * header.columns * header.rows;
  if (!is_cmv) {
    summary.clip_bytes = cell_bytes * summary.frames;
  } else if (summary.frames > 0) {
    // Sized by the largest chunk, so the figure is an upper bound. A CMV without frames skips this
    // and leaves the three memory figures at 0.
    const double chunk_bytes = cell_bytes * survey.chunks.largest_chunk_frames();
    summary.cache_chunks =
        DefaultChunkCacheCapacity(static_cast<uint64_t>(chunk_bytes), survey.chunks.chunk_count());
    summary.chunk_bytes = chunk_bytes;
    summary.clip_bytes = static_cast<double>(size) + chunk_bytes * summary.cache_chunks;
  }
  return summary;
}

MovieSummary SummarizeMovieFile(const std::string& path) {
  RequireMovieExtension(path);
  const std::vector<uint8_t> bytes = ReadMovieFile(path);
  return SummarizeMovie(bytes.data(), bytes.size());
}

std::string FormatMovieSummary(const std::string& path, const MovieSummary& summary) {
  const MovieHeader& header = summary.header;
  std::string text = Line("movie", path);
  if (header.kind == MovieKind::kCmv) {
    text += Line("kind", "CMV version " + std::to_string(header.version) +
                             (header.version == kCmvVersion10001 ? " (with a sound section)" : ""));
  } else {
    text += Line("kind", "CCMV");
  }
  text +=
      Line("grid", std::to_string(header.columns) + " x " + std::to_string(header.rows) + " cells");
  text += Line("frames", std::to_string(summary.frames));
  const FrameRate frame_rate = header.frame_rate();
  const std::string rate = Rate(frame_rate.numerator, frame_rate.denominator);
  if (header.kind == MovieKind::kCcmv) {
    text += Line("delay", "none stored; CCMVs play at " + rate);
  } else if (header.delay > 0) {
    text += Line("delay", std::to_string(header.delay) + "/100 s a frame: " + rate);
  } else {
    text += Line("delay", std::to_string(header.delay) + " (taken as 1): " + rate);
  }
  // The rate is ticks over a denominator, so the time is its inverse times the frames: 1000 frames
  // at 100/3 last 30.00 s.
  const double seconds =
      static_cast<double>(summary.frames) * frame_rate.denominator / frame_rate.numerator;
  text += Line("duration", Fixed(seconds, 2) + " s");
  if (header.kind == MovieKind::kCmv && header.version == kCmvVersion10001) {
    text += Line("sounds", std::to_string(header.sound_count) + " (never played by the plug-in)");
  }
  constexpr double kMiB = 1024.0 * 1024.0;
  std::string memory =
      Fixed(summary.clip_bytes / kMiB, 1) + " MiB at most held by a clip of this movie";
  if (header.kind == MovieKind::kCcmv) {
    memory += " (2 bytes a cell a frame)";
  } else if (summary.frames > 0) {
    memory +=
        " (the file and up to " +
        Counted(static_cast<int64_t>(summary.cache_chunks), "inflated chunk", "inflated chunks") +
        " of " + Fixed(summary.chunk_bytes / kMiB, 1) + " MiB)";
  }
  text += Line("memory", memory);
  return text;
}

}  // namespace glyphreel::cli
