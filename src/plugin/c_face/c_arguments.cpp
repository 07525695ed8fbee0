/*
 * Turns the script call's positional values into the creation's arguments: 0 is the movie path, 1
 * the game folder, 2 the tileset, 3 the colours. Strings are copied out, and a clip tileset is
 * held by a reference of its own.
 */
#include "plugin/c_face/c_arguments.h"

#include <memory>
#include <optional>
#include <string>

#include "plugin/c_face/c_creation_host.h"

namespace glyphreel {

namespace {

// The host's rule: element i of an array when i is below its size; a parameter the script left
// out arrives as a void element.
AVS_Value ElementOf(const AVS_Value& args, int i) {
  if (args.type == AVS_VALUE_ARRAY && i < args.array_size && args.d.array != nullptr) {
    return args.d.array[i];
  }
  if (args.type == AVS_VALUE_ARRAY) {
    AVS_Value none{};
    none.type = AVS_VALUE_VOID;
    return none;
  }
  // A value that is no array answers for every index: a lone string would fill all four arguments.
  return args;
}

std::optional<std::string> StringOf(const AVS_Value& value) {
  if (value.type != AVS_VALUE_STRING || value.d.string == nullptr) return std::nullopt;
  return std::string(value.d.string);
}

}  // namespace

CreationArguments ArgumentsOf(const AVS_Value& args, const CHostFunctions& host,
                              AVS_ScriptEnvironment* env) {
  CreationArguments created;
  // A path left out becomes empty text, while the folder and colours stay nullopt.
  created.movie_path = StringOf(ElementOf(args, 0)).value_or("");
  created.game_folder = StringOf(ElementOf(args, 1));
  const AVS_Value tileset = ElementOf(args, 2);
  if (tileset.type == AVS_VALUE_CLIP) {
    created.tileset.kind = TilesetArgument::Kind::kClip;
    if (AVS_Clip* clip = host.avs_take_clip(tileset, env)) {
      // Until the holder exists nothing owns the taken reference, so a failed allocation must
      // release it here; afterwards the holder's destructor does.
      try {
        created.tileset.clip = std::make_unique<CHostClip>(host, clip);
      } catch (...) {
        host.avs_release_clip(clip);
        throw;
      }
    }
  } else if (tileset.type == AVS_VALUE_STRING) {
    created.tileset.kind = TilesetArgument::Kind::kPath;
    created.tileset.path = tileset.d.string != nullptr ? tileset.d.string : "";
  }
  created.colors = StringOf(ElementOf(args, 3));
  return created;
}

}  // namespace glyphreel
