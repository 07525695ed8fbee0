#pragma once
// What a creation needs of a host speaking the C interface: the tileset's pictures, made with the
// three host filters and read through the avs_* functions. Only the C face uses it. Nothing here
// throws a host error: the C interface reports them by value, so they become HostError and
// HostFilterFault.
#include "host/avisynth_c.h"
#include "plugin/c_face/c_host_functions.h"
#include "plugin/creation/creation.h"

namespace glyphreel {

// One reference on a host clip, dropped with the object.
class CHostClip : public HostClip {
 public:
  CHostClip(const CHostFunctions& host, AVS_Clip* clip) : host_(host), clip_(clip) {}
  ~CHostClip() override { host_.avs_release_clip(clip_); }
  CHostClip(const CHostClip&) = delete;
  CHostClip& operator=(const CHostClip&) = delete;
  AVS_Clip* get() const { return clip_; }

 private:
  const CHostFunctions& host_;
  AVS_Clip* clip_;
};

class CCreationHost : public CreationHost {
 public:
  // `env` is the one the creation callback was given, good for that call only.
  CCreationHost(const CHostFunctions& host, AVS_ScriptEnvironment* env) : host_(host), env_(env) {}

  TilesetSheet TilesetPicture(TilesetArgument tileset, int key_colour) override;

 private:
  HostPicture PictureOfClip(HostClipPtr clip);
  HostPicture PictureOfImage(const std::string& path);
  HostPicture PictureOf(HostClipPtr clip);
  HostPicture KeyedOut(const HostPicture& picture, int colour);
  HostClipPtr Invoke(const char* filter, const AVS_Value& args, const char** arg_names);
  HostClipPtr ConvertedToRgb32(const HostClip& clip);

  const CHostFunctions& host_;
  AVS_ScriptEnvironment* env_;
};

}  // namespace glyphreel
