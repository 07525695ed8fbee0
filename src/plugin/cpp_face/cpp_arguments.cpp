/*
 * Turns the script call's positional values into a CreationArguments, going by each value's type.
 * A movie path that is not a string becomes empty, while a missing folder or colors value stays
 * unset, so the creation can put its default there.
 */
#include "plugin/cpp_face/cpp_arguments.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "plugin/cpp_face/cpp_creation_host.h"

namespace glyphreel {

namespace {

std::optional<std::string> StringOf(const AVSValue& value) {
  if (!value.IsString()) return std::nullopt;
  return std::string(value.AsString());
}

}  // namespace

CreationArguments ArgumentsOf(const AVSValue& args) {
  CreationArguments created;
  created.movie_path = StringOf(args[0]).value_or("");
  created.game_folder = StringOf(args[1]);
  const AVSValue& tileset = args[2];
  if (tileset.IsClip()) {
    created.tileset.kind = TilesetArgument::Kind::kClip;
    PClip clip = tileset.AsClip();
    // A clip value that holds no clip keeps kind kClip with a null pointer, so AcquireTileset
    // refuses it instead of falling back to the game's font.
    if (clip) created.tileset.clip = std::make_unique<CppHostClip>(std::move(clip));
  } else if (tileset.IsString()) {
    created.tileset.kind = TilesetArgument::Kind::kPath;
    created.tileset.path = tileset.AsString();
  }
  created.colors = StringOf(args[3]);
  return created;
}

}  // namespace glyphreel
