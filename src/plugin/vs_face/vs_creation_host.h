#pragma once
// What a creation needs of VapourSynth, which has no host filters to invoke: the tileset image is
// read and keyed by our own image code (the same our host's ImageSource and ColorKeyMask use),
// and a script's `tileset_clip` (planar RGB24, alpha in its _Alpha property) is brought to the
// RGB32 picture the routine expects. Only the VapourSynth face uses it.
#include <string>

#include "host/vapoursynth.h"
#include "plugin/creation/creation.h"

namespace glyphreel {

class VsCreationHost : public CreationHost {
 public:
  VsCreationHost(VSCore* core, const VSAPI* vsapi) : core_(core), vsapi_(vsapi) {}

  HostClipFacts FactsOf(const HostClip& clip) override;
  TilesetPixels FrameZeroOf(const HostClip& clip) override;
  HostClipPtr LoadImageAsRgb32(const std::string& path) override;
  HostClipPtr ConvertToRgb32(const HostClip& clip) override;
  HostClipPtr KeyOutColour(const HostClip& clip, int colour) override;

  // The script's clip, holding `node` (whose reference it takes over).
  HostClipPtr ScriptClip(VSNode* node);

 private:
  [[maybe_unused]] VSCore* core_;
  const VSAPI* vsapi_;
};

// The call's arguments as the creation reads them: source, dfdir, tileset (an image path) or
// tileset_clip, colors. Both tileset forms at once and texts holding a NUL byte are the face's
// refusal, which the creation raises in its place.
CreationArguments VsArgumentsOf(const VSMap* in, VsCreationHost& host, const VSAPI* vsapi);

}  // namespace glyphreel
