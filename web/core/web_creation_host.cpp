/*
 * Answers the creation routine's host calls by forwarding to the picture functions, so pixels
 * never pass through a host filter. The downcasts are unchecked: each clip handed in must be a
 * PictureClip. Conversion has no picture counterpart and throws a Refusal.
 */
#include "web_creation_host.h"

#include "plugin/creation/picture_clip.h"
#include "refusal.h"

namespace glyphreel::web {

HostClipFacts WebCreationHost::FactsOf(const HostClip& clip) {
  return PictureFacts(static_cast<const PictureClip&>(clip));
}

TilesetPixels WebCreationHost::FrameZeroOf(const HostClip& clip) {
  return PictureFrameZero(static_cast<const PictureClip&>(clip));
}

HostClipPtr WebCreationHost::LoadImageAsRgb32(const std::string& path) { return LoadPicture(path); }

HostClipPtr WebCreationHost::ConvertToRgb32(const HostClip&) {
  throw Refusal("Glyphreel: the browser face takes a tileset image, not a clip");
}

HostClipPtr WebCreationHost::KeyOutColour(const HostClip& clip, int colour) {
  return KeyPicture(static_cast<const PictureClip&>(clip), colour);
}

}  // namespace glyphreel::web
