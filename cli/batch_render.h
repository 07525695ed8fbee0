#pragma once
// `glyphreel render` over many movies: several named, or a folder's .cmv and .ccmv files, each
// into the video the output pattern names for it ("{name}": the movie's file name without its
// extension). The movies render one after another, each on every usable processor, so a batch
// takes the memory of one render; one that fails is reported and the rest still render.
#include <string>
#include <vector>

#include "arguments.h"

namespace glyphreel::cli {

// A batch: more than one movie, a folder, "{name}" in -o, or --skip-existing (a batch of one).
bool IsBatchRender(const RenderOptions& options);

// Renders every movie and prints what became of each. Returns the exit status: 0 when every
// movie's video is there (written now, or already there under --skip-existing), 1 when any
// failed. Throws UsageError or CommandError before anything is drawn for a batch that cannot
// work (no {name}, two movies of one name, an output that is not a video), Interrupted on a stop.
int RunBatchRender(const RenderOptions& options);

// The movies a batch renders: each word as given, a folder as its .cmv and .ccmv files (any
// case) in name order. Throws CommandError for a folder that holds none.
std::vector<std::string> BatchMovies(const std::vector<std::string>& words);

// `pattern` with every "{name}" replaced by the file name of `movie` without its extension.
std::string BatchOutput(const std::string& pattern, const std::string& movie);

}  // namespace glyphreel::cli
