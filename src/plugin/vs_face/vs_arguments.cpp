/*
 * Gathers the script call's arguments from VapourSynth's map into one CreationArguments value. The
 * clip is read first, then the tileset path, which must not accompany it, then the other texts. A
 * refusal met on the way is caught and kept as text in the result, so arguments not yet read by
 * then stay as constructed.
 */
#include "plugin/vs_face/vs_arguments.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "plugin/vs_face/vs_creation_host.h"
#include "refusal.h"
#include "text_format.h"

namespace glyphreel {

namespace {

std::optional<std::string> TextOf(const VSMap* map, const char* key, const VSAPI* vsapi) {
  int error = 0;
  const char* data = vsapi->mapGetData(map, key, 0, &error);
  if (error != peSuccess || data == nullptr) return std::nullopt;
  const int size = vsapi->mapGetDataSize(map, key, 0, &error);
  // Built from the reported size rather than up to the first NUL, so a NUL inside the text
  // survives for the check below to find.
  std::string text(data, size > 0 ? static_cast<size_t>(size) : 0);
  // A path is handed to the file system as a C string, which would end at the NUL and name
  // another file than the one the script wrote.
  if (text.find('\0') != std::string::npos) {
    throw Refusal(Format("Glyphreel: '%s' holds a NUL byte; give a plain path", key));
  }
  return text;
}

}  // namespace

CreationArguments VsArgumentsOf(const VSMap* call_args, const VSAPI* vsapi) {
  CreationArguments args;
  try {
    int error = 0;
    VSNode* clip = vsapi->mapGetNode(call_args, "tileset_clip", 0, &error);
    if (error == peSuccess && clip != nullptr) {
      args.tileset.kind = TilesetArgument::Kind::kClip;
      args.tileset.clip = std::make_unique<NodeClip>(clip, vsapi);
    }
    std::optional<std::string> tileset_path = TextOf(call_args, "tileset", vsapi);
    if (tileset_path && args.tileset.kind == TilesetArgument::Kind::kClip) {
      throw Refusal(
          "Glyphreel: give 'tileset' (an image path) or 'tileset_clip' (a clip), not both");
    }
    if (tileset_path) {
      args.tileset.kind = TilesetArgument::Kind::kPath;
      args.tileset.path = std::move(*tileset_path);
    }
    // An absent source becomes an empty path, while an absent dfdir or colors stays nullopt,
    // distinct from an empty text.
    args.movie_path = TextOf(call_args, "source", vsapi).value_or("");
    args.game_folder = TextOf(call_args, "dfdir", vsapi);
    args.colors = TextOf(call_args, "colors", vsapi);
  } catch (const Refusal& refusal) {
    args.face_refusal = refusal.what();
  }
  return args;
}

}  // namespace glyphreel
