#pragma once
// What a creation needs of a 2.5 host: its clips, frames and the three host filters, through the
// C++ interface. Only the 2.5 face uses it.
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

  HostClipFacts FactsOf(const HostClip& clip) override;
  TilesetPixels FrameZeroOf(const HostClip& clip) override;
  HostClipPtr LoadImageAsRgb32(const std::string& path) override;
  HostClipPtr ConvertToRgb32(const HostClip& clip) override;
  HostClipPtr KeyOutColour(const HostClip& clip, int colour) override;

 private:
  HostClipPtr Invoke(const char* filter, const AVSValue& args,
                     const char* const* arg_names = nullptr);

  IScriptEnvironment* env_;
};

// The script's arguments as the creation reads them; a clip element takes a reference.
CreationArguments ArgumentsOf(const AVSValue& args);

}  // namespace glyphreel
