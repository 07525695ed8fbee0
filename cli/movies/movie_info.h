#pragma once
// `glyphreel info`: what a movie file holds, read with the plug-in's own movie code so that a
// movie the plug-in refuses is refused here with the same words.
#include <cstddef>
#include <cstdint>
#include <string>

#include "movie/movie_header.h"

namespace glyphreel::cli {

struct MovieSummary {
  MovieHeader header{};  // its frame_rate() is the clip's
  int32_t frames = 0;
  // What a clip of the movie holds at most: a CCMV's two planes; a CMV's file and its cache of
  // `cache_chunks` inflated chunks of `chunk_bytes` each.
  double clip_bytes = 0;
  size_t cache_chunks = 0;
  double chunk_bytes = 0;
};

// Checks the whole movie as a clip does, inflating every chunk once and keeping none (which is how
// its frames are counted). Throws glyphreel::Refusal with the plug-in's message for a movie the
// plug-in would refuse.
MovieSummary SummarizeMovie(const uint8_t* data, size_t size);

// Reads the file as the plug-in does (the same extension rule and refusals) and summarizes it.
MovieSummary SummarizeMovieFile(const std::string& path);

// The report `info` prints, one "name  value" line each.
std::string FormatMovieSummary(const std::string& path, const MovieSummary& summary);

}  // namespace glyphreel::cli
