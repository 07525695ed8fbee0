#include "plugin/creation/tileset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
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
  std::ifstream init_file(files::PathOfName(game_folder + "/data/init/init.txt"),
                          std::ios::in | std::ios::binary);
  if (!init_file.is_open()) throw Refusal(kNoGameFolder);
  const std::string init_text = ReadWholeFile(init_file);
  const std::string font_name = FontFileName(init_text, game_folder + "/data/art/");
  if (tileset.kind == TilesetArgument::Kind::kPath) return tileset.path;
  return game_folder + "/data/art/" + font_name;
}

// A clip of the tileset's making with what the host tells of it, asked for once.
struct HeldSheet {
  HostClipPtr clip;
  HostClipFacts facts;
};

// The scan reads four bytes a pixel, and so does the renderer.
HeldSheet Rgb32Sheet(HostClipPtr clip, CreationHost& host) {
  const HostClipFacts facts = host.FactsOf(*clip);
  RequireRgb32Tileset(facts.pixel_type);
  return {std::move(clip), facts};
}

// Whatever RGB the script gave (24-bit, or the deeper kinds of newer hosts), the host brings it
// to RGB32 first, with alpha 255 where the picture had none.
HeldSheet ScriptClipAsRgb32(HostClipPtr clip, CreationHost& host) {
  const HostClipFacts facts = clip ? host.FactsOf(*clip) : HostClipFacts{0, 0, 0};
  if (!clip || (facts.pixel_type & kPixelTypeRgbFlag) == 0) {
    throw Refusal("Glyphreel: 'tileset' clips must be RGB!");
  }
  if (facts.pixel_type == kPixelTypeRgb32) return {std::move(clip), facts};
  return Rgb32Sheet(Guarded([&] { return host.ConvertToRgb32(*clip); }), host);
}

// Frame 0 when any of its alpha bytes is below 255, to be kept as the glyph sheet; nothing when
// the picture is opaque (or has no pixels, when it is not read). Rows are taken as they lie in
// the buffer, a pitch apart; a frame smaller than the clip claims is read only as far as it goes.
std::optional<TilesetPixels> FrameZeroWithOwnTransparency(const HeldSheet& sheet,
                                                          CreationHost& host) {
  const HostClipFacts& facts = sheet.facts;
  if (facts.width <= 0 || facts.height <= 0) return std::nullopt;
  TilesetPixels frame = host.FrameZeroOf(*sheet.clip);
  RequireFrameZero(frame);
  const SheetView& view = frame.view();
  const int width = std::min(facts.width, view.row_size / 4);
  const int height = std::min(facts.height, view.height);
  const ptrdiff_t pitch = view.pitch;
  for (int r = 0; r < height; ++r) {
    const uint8_t* row = view.pixels + r * pitch;
    for (int x = 0; x < width; ++x) {
      if (row[4 * x + 3] < 255) return frame;
    }
  }
  return std::nullopt;
}

TilesetSheet SheetOf(const HostClipFacts& facts, std::function<TilesetPixels()> frame_zero) {
  TilesetSheet sheet;
  sheet.width = facts.width;
  sheet.height = facts.height;
  sheet.pixel_type = facts.pixel_type;
  sheet.frame_zero = std::move(frame_zero);
  return sheet;
}

}  // namespace

TilesetSheet AcquireTileset(TilesetArgument tileset, const std::string& game_folder,
                            CreationHost& host) {
  HeldSheet sheet;
  if (tileset.kind == TilesetArgument::Kind::kClip) {
    sheet = ScriptClipAsRgb32(std::move(tileset.clip), host);
  } else {
    const std::string image_path = FontImagePath(tileset, game_folder);
    sheet = Rgb32Sheet(Guarded([&] { return host.LoadImageAsRgb32(image_path); }), host);
  }
  // The frame scanned is the one kept: the clip that gave it is needed no more.
  if (std::optional<TilesetPixels> frame = FrameZeroWithOwnTransparency(sheet, host)) {
    return SheetOf(sheet.facts, [frame = std::move(*frame)] { return frame; });
  }
  sheet = Rgb32Sheet(Guarded([&] { return host.KeyOutColour(*sheet.clip, kKeyColour); }), host);
  std::shared_ptr<const HostClip> keyed = std::move(sheet.clip);
  return SheetOf(sheet.facts, [keyed, &host] { return host.FrameZeroOf(*keyed); });
}

}  // namespace glyphreel
