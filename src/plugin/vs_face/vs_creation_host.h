#pragma once
// What a creation needs of VapourSynth, which has no host filters to invoke: the tileset image is
// read and keyed by our own image code (the same our host's ImageSource and ColorKeyMask use), and
// what is VapourSynth's alone: a script's `tileset_clip` (planar RGB24, alpha in its _Alpha
// property) brought to the RGB32 picture the routine expects. Only the VapourSynth face uses it.
#include <string>

#include "host/vapoursynth.h"
#include "plugin/creation/creation.h"
#include "plugin/creation/picture_clip.h"

namespace glyphreel {

class VsCreationHost : public PictureCreationHost {
 public:
  VsCreationHost(VSCore* core, const VSAPI* vsapi) : core_(core), vsapi_(vsapi) {}

  // The script's clip, holding `node` (whose reference it takes over).
  HostClipPtr ScriptClip(VSNode* node);

 protected:
  HostPicture PictureOfClip(HostClipPtr clip) override;

 private:
  [[maybe_unused]] VSCore* core_;
  const VSAPI* vsapi_;
};

// The call's arguments as the creation reads them: source, dfdir, tileset (an image path) or
// tileset_clip, colors. Both tileset forms at once and texts holding a NUL byte are the face's
// refusal, which the creation raises in its place.
CreationArguments VsArgumentsOf(const VSMap* in, VsCreationHost& host, const VSAPI* vsapi);

}  // namespace glyphreel
