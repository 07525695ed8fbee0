#pragma once
// What the command adds below a refusal of the plug-in: which file was looked for, and which
// command or option helps. The plug-in's own words stay as they are; each hint is "" or a line
// of its own, "\nglyphreel: ...".
#include <optional>
#include <string>

#include "game_folder.h"

namespace glyphreel::cli {

// For a movie the plug-in refuses as cut off, damaged (repair helps) or zlib-wrapped (unwrap
// helps).
std::string MovieHint(const std::string& message, const std::string& movie);

// What the command knew when the game folder or its colours were refused.
struct LookContext {
  std::optional<std::string> dfdir;
  bool tileset = false;  // --tileset was given
  bool colors = false;   // --colors was given
};

// For a game folder without data/init/init.txt and for a missing colors.txt.
std::string GameFolderHint(const std::string& message, const LookContext& look);

// The palette of the game's default colours that comes with Glyphreel, or "" when it is
// nowhere to be found.
std::string BundledPaletteFile();

// `text` as one word of a POSIX shell: as it is when it is plain, else in single quotes.
std::string ShellWord(const std::string& text);

}  // namespace glyphreel::cli
