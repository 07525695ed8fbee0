#pragma once
// What a creation needs of the browser, which has no host filters: the tileset image is read and
// keyed by our own image code from the module's in-memory files (a relative path is taken from
// the module's working folder), as the VapourSynth face does on disk. The browser face gives the
// tileset as a path only, never as a clip.
#include "plugin/creation/picture_clip.h"

namespace glyphreel::web {

class WebCreationHost : public PictureCreationHost {
 protected:
  // Never asked: only a script's clip would need it.
  HostPicture PictureOfClip(HostClipPtr clip) override;
};

}  // namespace glyphreel::web
