#pragma once
// What a creation needs of a 2.5 host: the tileset's pictures, made with the three host filters
// and read through the C++ interface. Only the 2.5 face uses it.
#include "host/avisynth.h"
#include "plugin/creation/creation.h"

namespace glyphreel {

class CppHostClip : public HostClip {
 public:
  explicit CppHostClip(PClip clip) : clip(std::move(clip)) {}
  const PClip clip;
};

class CppCreationHost : public CreationHost {
 public:
  explicit CppCreationHost(IScriptEnvironment* env) : env_(env) {}

  TilesetSheet TilesetPicture(TilesetArgument tileset, int key_colour) override;

 private:
  HostPicture PictureOfClip(HostClipPtr clip);
  HostPicture PictureOfImage(const std::string& path);
  HostPicture PictureOf(HostClipPtr clip);
  HostPicture KeyedOut(const HostPicture& picture, int colour);
  HostClipPtr ConvertedToRgb32(const HostClip& clip);
  HostClipPtr Invoke(const char* filter, const AVSValue& args,
                     const char* const* arg_names = nullptr);

  IScriptEnvironment* env_;
};

}  // namespace glyphreel
