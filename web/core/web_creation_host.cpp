/*
 * Answers any clip offered as a tileset by throwing, never returning a picture.
 */
#include "web_creation_host.h"

#include "refusal.h"

namespace glyphreel::web {

HostPicture WebCreationHost::PictureOfClip(HostClipPtr) {
  throw Refusal("Glyphreel: the browser face takes a tileset image, not a clip");
}

}  // namespace glyphreel::web
