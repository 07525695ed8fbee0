#pragma once
// The commands that read a movie's screen as text: text, find and play.
#include <string>
#include <vector>

#include "command/arguments.h"
#include "movie/movie_store.h"
#include "text/text_search.h"

namespace glyphreel::cli {

// Each prints its help and returns 0 for --help, and throws UsageError, CommandError or
// Refusal as the other commands do.
int RunTextCommand(const std::vector<std::string>& args);
// Exit status 0 when the text was found, 1 when not (errors: 2, by the caller).
int RunFindCommand(const std::vector<std::string>& args);
int RunPlayCommand(const std::vector<std::string>& args);

// The pieces, for the tests.
// A time in hundredths of a second as 1:23.45, or 1:02:03.45 from an hour on.
std::string ClockTime(int64_t centiseconds);
// A hit as find prints it: one line, or one JSON object, without the line end.
std::string HitLine(const TextHit& hit);
std::string HitJson(const TextHit& hit);
// The movie at `path`, refused in the plug-in's words with the command's hints.
MovieStore OpenMovie(const std::string& path);
// The 16 colours of the chosen look.
std::vector<uint32_t> ChosenPalette(const PaletteChoice& choice);

}  // namespace glyphreel::cli
