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

std::optional<std::string> TextOf(const VSMap* in, const char* key, const VSAPI* vsapi) {
  int error = 0;
  const char* data = vsapi->mapGetData(in, key, 0, &error);
  if (error != peSuccess || data == nullptr) return std::nullopt;
  const int size = vsapi->mapGetDataSize(in, key, 0, &error);
  std::string text(data, size > 0 ? static_cast<size_t>(size) : 0);
  // A path is handed to the file system as a C string, which would end at the NUL and name
  // another file than the one the script wrote.
  if (text.find('\0') != std::string::npos) {
    throw Refusal(Format("Glyphreel: '%s' holds a NUL byte; give a plain path", key));
  }
  return text;
}

}  // namespace

CreationArguments VsArgumentsOf(const VSMap* in, const VSAPI* vsapi) {
  CreationArguments args;
  try {
    int error = 0;
    VSNode* clip = vsapi->mapGetNode(in, "tileset_clip", 0, &error);
    if (error == peSuccess && clip != nullptr) {
      args.tileset.kind = TilesetArgument::Kind::kClip;
      args.tileset.clip = std::make_unique<NodeClip>(clip, vsapi);
    }
    std::optional<std::string> tileset_path = TextOf(in, "tileset", vsapi);
    if (tileset_path && args.tileset.kind == TilesetArgument::Kind::kClip) {
      throw Refusal(
          "Glyphreel: give 'tileset' (an image path) or 'tileset_clip' (a clip), not both");
    }
    if (tileset_path) {
      args.tileset.kind = TilesetArgument::Kind::kPath;
      args.tileset.path = std::move(*tileset_path);
    }
    args.movie_path = TextOf(in, "source", vsapi).value_or("");
    args.game_folder = TextOf(in, "dfdir", vsapi);
    args.colors = TextOf(in, "colors", vsapi);
  } catch (const Refusal& refusal) {
    args.face_refusal = refusal.what();
  }
  return args;
}

}  // namespace glyphreel
