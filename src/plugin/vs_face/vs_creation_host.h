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

// A clip of the script's, holding `node` (whose reference it takes over) until the creation
// drops it.
class NodeClip : public HostClip {
 public:
  NodeClip(VSNode* node, const VSAPI* vsapi) : node(node), vsapi_(vsapi) {}
  ~NodeClip() override { vsapi_->freeNode(node); }
  NodeClip(const NodeClip&) = delete;
  NodeClip& operator=(const NodeClip&) = delete;

  VSNode* const node;

 private:
  const VSAPI* vsapi_;
};

class VsCreationHost : public PictureCreationHost {
 public:
  VsCreationHost(VSCore* core, const VSAPI* vsapi) : core_(core), vsapi_(vsapi) {}

 protected:
  HostPicture PictureOfClip(HostClipPtr clip) override;

 private:
  [[maybe_unused]] VSCore* core_;
  const VSAPI* vsapi_;
};

}  // namespace glyphreel
