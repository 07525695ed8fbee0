#pragma once
// One Glyphreel(...) script call, the same for every host face: the checks and their order, the
// tileset, the palette path, and the movie clip that comes out. What it needs of a host sits
// behind CreationHost, which each face implements in its host's terms; the routine itself knows
// nothing of any host.
//
// Errors: every refusal of ours is a Refusal with its full message, which the face raises as its
// host's error. A host's own error (one raised outside the tileset's host filters) travels as the
// face's host raised it, or as HostError where the host reports errors by value.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "clip/movie_clip.h"
#include "clip/tileset_pixels.h"
#include "refusal.h"

namespace glyphreel {

// A host clip the creation holds: destroying it drops the host's reference.
class HostClip {
 public:
  virtual ~HostClip() = default;
};
using HostClipPtr = std::unique_ptr<HostClip>;

// The clip properties the creation reads.
struct HostClipFacts {
  int width;
  int height;
  int pixel_type;  // in the host family's codes: kPixelTypeRgb32, kPixelTypeRgbFlag
};

// What a host filter (or the host's own way of doing its job) did wrong while the tileset was
// prepared. The routine words the message.
class HostFilterFault : public std::runtime_error {
 public:
  enum class Kind {
    kFailed,   // the filter raised this host message
    kMissing,  // the host has no such filter
    kNoClip,   // the filter gave something other than a clip
  };
  HostFilterFault(Kind kind, std::string filter, const std::string& host_message = "")
      : std::runtime_error(host_message), kind(kind), filter(std::move(filter)) {}
  Kind kind;
  std::string filter;
};

// The script's tileset: a clip, an image path, or nothing (the game's own font).
struct TilesetArgument {
  enum class Kind { kAbsent, kClip, kPath };
  Kind kind = Kind::kAbsent;
  HostClipPtr clip;  // kClip: the script's clip, null when the value held none
  std::string path;  // kPath
};

// A tileset picture of the host's making: the sheet as the movie clip takes it, and the host clip
// it came from, which keying starts from.
struct HostPicture {
  TilesetSheet sheet;
  HostClipPtr clip;
};

// Whether a host reads frame 0 of a picture of these facts: only of an RGB32 picture with pixels,
// since the movie clip would read none of any other, as it refuses it.
inline bool ReadsFrameZero(const HostClipFacts& facts) {
  return facts.pixel_type == kPixelTypeRgb32 && facts.width > 0 && facts.height > 0;
}

// What a creation asks of its host for the tileset: one finished picture. Host filter failures
// come as HostFilterFault.
class CreationHost {
 public:
  virtual ~CreationHost() = default;

  // The tileset as the movie clip takes it: an RGB32 picture from the script's clip (never null:
  // RGB of another kind, 24-bit or the deeper kinds of newer hosts, is brought to RGB32 first,
  // alpha 255 where the picture has none) or from the image file at the path (never absent: the
  // routine names the game's font), which the host may keep. Where the picture wants keying
  // (TilesetSheet::WantsKeying), `key_colour` (0xRRGGBB) is keyed out of it: the alpha lowered to
  // transparent where a pixel has that colour. A clip that is not RGB at all comes back as it is,
  // its facts alone, for the routine to refuse.
  virtual TilesetSheet TilesetPicture(TilesetArgument tileset, int key_colour) = 0;
};

// The script's arguments: 0 movie path, 1 DFdir, 2 tileset (a clip or an image path), 3 colors.
struct CreationArguments {
  // A face that reads its arguments with checks of its own (the VapourSynth face refuses texts
  // holding a NUL byte and both tileset forms at once) leaves its first refusal here; the
  // routine raises it where those checks stand in the order of refusals: before all of its own.
  std::optional<std::string> face_refusal;
  std::string movie_path;  // empty when the argument is not a string
  // Not a script's argument: the movie's bytes as they arrived (a face that downloads the movie
  // surveys it on the way), read instead of the file at movie_path, which then only names it.
  std::optional<ArrivedMovie> arrived_movie;
  std::optional<std::string> game_folder;
  TilesetArgument tileset;
  std::optional<std::string> colors;
  // Not a script's argument: the byte order of the face's pictures.
  ChannelOrder channel_order = ChannelOrder::kBgra;
};

// The script function's name and what the entry points tell the host.
inline constexpr char kFunctionName[] = "Glyphreel";
inline constexpr char kParamsWithClipTileset[] = "s[DFdir]s[tileset]c[colors]s";
inline constexpr char kParamsWithPathTileset[] = "s[DFdir]s[tileset]s[colors]s";
inline constexpr char kPluginDescription[] =
    "'Glyphreel' - Loads Dwarf Fortress CMV and CCMV movies";

// Runs one creation. Everything it took from the host (clips, frames) is released on every way
// out, the arguments' clip included.
std::unique_ptr<const MovieClip> CreateMovieClip(CreationArguments args, CreationHost& host);

inline constexpr char kOutOfMemoryWhileOpening[] =
    "Glyphreel: out of memory while opening the movie";

// The message to raise for the failure being handled (call it in a catch block) that ended a
// creation or a face's work around it: a refusal's or a host error's own text, and a
// "Glyphreel: " message for anything else, running out of memory included.
std::string CreationFailureMessage();

inline constexpr char kUnexpectedFrameFailure[] =
    "Glyphreel: unexpected failure while drawing a frame";

// The message to raise for the failure being handled (call it in a catch block) that ended the
// drawing of frame n of a clip of these properties, the same in every face: a refusal's own text
// (a frame's chunk that could not be unpacked, say), and a "Glyphreel: " message for anything
// else.
std::string FrameFailureMessage(int n, const ClipProperties& properties);

}  // namespace glyphreel
