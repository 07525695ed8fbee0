#pragma once
// The movie file as the creation call sees it: a name with the right extension, read whole into
// memory. Knows nothing of the host; refusals are glyphreel::Refusal with the user's message.
#include <cstdint>
#include <string>
#include <vector>

#include "movie/movie_header.h"

namespace glyphreel {

// Whether the text after the last '.' of the path (the whole path when it has none), with A-Z
// lower-cased and every other byte as it is, reads exactly "cmv" or "ccmv". The '.' may sit in a
// folder name; the kind of movie is decided later by its content, never by this name.
bool HasMovieExtension(const std::string& path);
// Refuses a path without that extension, before the file is looked at.
void RequireMovieExtension(const std::string& path);

// The whole file at `path`, opened in binary mode and read with one read into a buffer sized
// once to the file's length; bytes the read did not fill stay zero. Refuses a path that cannot
// be opened as a file (a folder included) and a file of 2 GiB or more, which is not read.
std::vector<uint8_t> ReadMovieFile(const std::string& path);

// Refuses a movie of `size` bytes from `path` that is too large to be read, in the same words.
void RefuseLargeMovie(const std::string& path, uint64_t size);

// The header of the movie at `path`, from its first bytes alone, with the refusals of opening
// the file and of reading its header.
MovieHeader ReadMovieFileHeader(const std::string& path);

}  // namespace glyphreel
