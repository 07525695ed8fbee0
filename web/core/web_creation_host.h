#pragma once
// What a creation needs of the browser, which has no host filters: the tileset image is read and
// keyed by our own image code from the module's in-memory files, as the VapourSynth face does on
// disk. The browser face gives the tileset as a path only, never as a clip.
#include <string>

#include "plugin/creation.h"

namespace glyphreel::web {

class WebCreationHost : public CreationHost {
 public:
  HostClipFacts FactsOf(const HostClip& clip) override;
  TilesetPixels FrameZeroOf(const HostClip& clip) override;
  // A relative path is taken from the module's working folder.
  HostClipPtr LoadImageAsRgb32(const std::string& path) override;
  // Never asked: only a script's clip would need it.
  HostClipPtr ConvertToRgb32(const HostClip& clip) override;
  HostClipPtr KeyOutColour(const HostClip& clip, int colour) override;
};

}  // namespace glyphreel::web
