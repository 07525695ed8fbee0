#include "plugin/creation/tileset.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "files/file_name.h"
#include "gamefiles/font_name.h"
#include "gamefiles/tag_lookup.h"
#include "refusal.h"
#include "text_format.h"

namespace glyphreel {

namespace {

constexpr int kKeyColour = 0xFF00FF;  // magenta, the game's "transparent" colour

// A host filter's step, with the filter's own errors marked as ours-but-not-the-user's. Only the
// host's step is inside the guard: a refusal of our own must never come out with this prefix.
template <typename Step>
TilesetSheet Guarded(Step&& step) {
  try {
    return step();
  } catch (const HostFilterFault& fault) {
    switch (fault.kind) {
      case HostFilterFault::Kind::kFailed:
        throw Refusal(std::string("Glyphreel internal error:\n") + fault.what());
      case HostFilterFault::Kind::kMissing:
        // Left to travel on, the host could take this for "no function named Glyphreel".
        throw Refusal(Format("Glyphreel: this host has no '%s' filter, which the tileset needs",
                             fault.filter.c_str()));
      case HostFilterFault::Kind::kNoClip:
        throw Refusal(Format("Glyphreel: the host's '%s' gave no clip for the tileset",
                             fault.filter.c_str()));
    }
  }
  return {};  // not reached: every kind raises
}

// The init file is read even when the script names the image itself: a game folder without one
// is refused either way.
std::string FontImagePath(const TilesetArgument& tileset, const std::string& game_folder) {
  std::ifstream init_file(files::PathOfName(game_folder + "/data/init/init.txt"),
                          std::ios::in | std::ios::binary);
  if (!init_file.is_open()) throw Refusal(kNoGameFolder);
  const std::string init_text = ReadWholeFile(init_file);
  const std::string font_name = FontFileName(init_text, game_folder + "/data/art/");
  if (tileset.kind == TilesetArgument::Kind::kPath) return tileset.path;
  return game_folder + "/data/art/" + font_name;
}

}  // namespace

TilesetSheet AcquireTileset(TilesetArgument tileset, const std::string& game_folder,
                            CreationHost& host) {
  // The one judge of the script's clip alone; the picture's are the movie clip's.
  constexpr char kNotRgb[] = "Glyphreel: 'tileset' clips must be RGB!";
  const bool clip_given = tileset.kind == TilesetArgument::Kind::kClip;
  if (clip_given && !tileset.clip) throw Refusal(kNotRgb);
  if (!clip_given) {
    tileset.path = FontImagePath(tileset, game_folder);
    tileset.kind = TilesetArgument::Kind::kPath;
  }
  TilesetSheet sheet = Guarded([&] { return host.TilesetPicture(std::move(tileset), kKeyColour); });
  if (clip_given && (sheet.pixel_type & kPixelTypeRgbFlag) == 0) throw Refusal(kNotRgb);
  return sheet;
}

}  // namespace glyphreel
