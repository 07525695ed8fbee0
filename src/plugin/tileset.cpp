#include "plugin/tileset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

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
HostClipPtr Guarded(Step&& step) {
  HostClipPtr clip;
  try {
    clip = step();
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
  return clip;
}

// The init file is read even when the script names the image itself: a game folder without one
// is refused either way.
std::string FontImagePath(const TilesetArgument& tileset, const std::string& game_folder) {
  std::ifstream init_file(game_folder + "/data/init/init.txt", std::ios::in | std::ios::binary);
  if (!init_file.is_open()) throw Refusal("Glyphreel: Invalid 'DFdir'!");
  const std::string init_text = ReadWholeFile(init_file);
  const std::string font_name = FontFileName(init_text, game_folder + "/data/art/");
  if (tileset.kind == TilesetArgument::Kind::kPath) return tileset.path;
  return game_folder + "/data/art/" + font_name;
}

// The scan reads four bytes a pixel, and so does the renderer.
HostClipPtr RequireRgb32(HostClipPtr clip, CreationHost& host) {
  const int pixel_type = host.FactsOf(*clip).pixel_type;
  if (pixel_type != kPixelTypeRgb32) {
    throw Refusal(Format("Glyphreel: 'tileset' could not be brought to RGB32 (pixel type 0x%08X)",
                         static_cast<unsigned>(pixel_type)));
  }
  return clip;
}

// Whatever RGB the script gave (24-bit, or the deeper kinds of newer hosts), the host brings it
// to RGB32 first, with alpha 255 where the picture had none.
HostClipPtr ScriptClipAsRgb32(HostClipPtr clip, CreationHost& host) {
  if (!clip || (host.FactsOf(*clip).pixel_type & kPixelTypeRgbFlag) == 0) {
    throw Refusal("Glyphreel: 'tileset' clips must be RGB!");
  }
  if (host.FactsOf(*clip).pixel_type == kPixelTypeRgb32) return clip;
  return RequireRgb32(Guarded([&] { return host.ConvertToRgb32(*clip); }), host);
}

// Whether any alpha byte of frame 0 is below 255. Rows are taken as they lie in the buffer, a
// pitch apart; a frame smaller than the clip claims is read only as far as it goes.
bool HasOwnTransparency(const HostClip& tileset, CreationHost& host) {
  const HostClipFacts facts = host.FactsOf(tileset);
  if (facts.width <= 0 || facts.height <= 0) return false;
  const TilesetPixels frame = host.FrameZeroOf(tileset);
  const SheetView& view = frame.view();
  if (view.pixels == nullptr) throw Refusal("Glyphreel: the 'tileset' clip gave no frame 0");
  const int width = std::min(facts.width, view.row_size / 4);
  const int height = std::min(facts.height, view.height);
  const ptrdiff_t pitch = view.pitch;
  for (int r = 0; r < height; ++r) {
    const uint8_t* row = view.pixels + r * pitch;
    for (int x = 0; x < width; ++x) {
      if (row[4 * x + 3] < 255) return true;
    }
  }
  return false;
}

}  // namespace

HostClipPtr AcquireTileset(TilesetArgument tileset, const std::string& game_folder,
                           CreationHost& host) {
  HostClipPtr sheet;
  if (tileset.kind == TilesetArgument::Kind::kClip) {
    sheet = ScriptClipAsRgb32(std::move(tileset.clip), host);
  } else {
    const std::string image_path = FontImagePath(tileset, game_folder);
    sheet = RequireRgb32(Guarded([&] { return host.LoadImageAsRgb32(image_path); }), host);
  }
  if (!HasOwnTransparency(*sheet, host)) {
    sheet = RequireRgb32(Guarded([&] { return host.KeyOutColour(*sheet, kKeyColour); }), host);
  }
  return sheet;
}

}  // namespace glyphreel
