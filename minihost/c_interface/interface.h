#pragma once
// Our host's side of the C plug-in interface: what the opaque handles of the interface are here,
// and how its values meet the host's own. The avs_* functions themselves are in exports.cpp.
//
// The handles:
//   AVS_ScriptEnvironment  our environment, plus the last error of the avs_* calls made through
//                          this handle. The one given to a plug-in's entry or to a creation
//                          callback lives only for that call; a C filter's lives with the filter,
//                          and keeps the error of its last failed call.
//   AVS_Clip               one reference to a host clip, with the error of its last failed frame.
//   AVS_VideoFrame         our VideoFrame itself; each handle a plug-in holds is one reference.
// A clip value ('c') holds one reference to the host clip, as the host's own values do.
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "host/avisynth.h"
#include "host/avisynth_c.h"
#include "minihost/script_environment.h"

struct AVS_ScriptEnvironment {
  // `shared` for a handle the threads of a thread-safe filter share: a call that succeeds then
  // leaves the error as it is, since another thread may be about to read its own failure's.
  explicit AVS_ScriptEnvironment(minihost::ScriptEnvironment* env, bool shared = false)
      : host(env), shared_by_threads(shared) {}
  minihost::ScriptEnvironment* const host;
  const bool shared_by_threads;
  std::atomic<const char*> error{nullptr};  // a text of the host's store, or null
};

struct AVS_Clip {
  AVS_Clip(const PClip& c, minihost::ScriptEnvironment* env) : clip(c), host(env) {}
  const PClip clip;
  minihost::ScriptEnvironment* const host;
  std::atomic<const char*> error{nullptr};
};

namespace minihost {

// The values of the two sides share their layout, and the frame handles are the host's frames.
inline VideoFrame* HostFrame(const AVS_VideoFrame* frame) {
  return reinterpret_cast<VideoFrame*>(const_cast<AVS_VideoFrame*>(frame));
}
inline AVS_VideoFrame* CFrame(VideoFrame* frame) {
  return reinterpret_cast<AVS_VideoFrame*>(frame);
}
// Gives one reference back. The 2.5 release, baked into plug-ins, reads the frame's count before
// it decrements it, which races when threads share a frame; here the host decides, so the
// frame's count is decremented first and the buffer loses its count with the frame's last one.
void ReleaseFrame(VideoFrame* frame);
// The frame `make` returns as a handle the plug-in owns (null for none): the handle is made where
// it is never destroyed, so its reference passes to the plug-in without the 2.5 release.
template <typename Make>
AVS_VideoFrame* HandOutFrame(Make make) {
  alignas(PVideoFrame) unsigned char storage[sizeof(PVideoFrame)];
  return CFrame((new (storage) PVideoFrame(make()))->get());
}

// A host value as a C value that holds its own reference to a clip; release it with
// ReleaseCValue. Raises AvisynthError for an array, which a C value cannot own.
AVS_Value ToCValue(const AVSValue& value, IScriptEnvironment* env);
void ReleaseCValue(const AVS_Value& value);

// C values turned into host values, each holding its own clip reference, for as long as this
// object lives (arrays included, whose elements it keeps); texts are copied into the environment.
class HostValues {
 public:
  // Raises AvisynthError for an error value or an unknown type.
  AVSValue From(const AVS_Value& value, IScriptEnvironment* env);

 private:
  std::vector<std::unique_ptr<std::vector<AVSValue>>> arrays_;
};

// The argument array a C creation callback is given: owned by the host, which drops its clip
// references when this object goes.
class CArguments {
 public:
  explicit CArguments(const AVSValue& args);
  ~CArguments();
  CArguments(const CArguments&) = delete;
  CArguments& operator=(const CArguments&) = delete;
  const AVS_Value& value() const { return top_; }

 private:
  AVS_Value Convert(const AVSValue& value);

  std::vector<std::unique_ptr<std::vector<AVS_Value>>> arrays_;
  AVS_Value top_;
};

// Registers `apply` as a script function called plainly, its 'e' results raised as host errors.
// Returns the host's error text when the registration fails, else null.
const char* AddCFunction(ScriptEnvironment& env, const char* name, const char* params,
                         AVS_ApplyFunc apply, void* user_data);

// Runs a module's C entry with a handle made for that call alone, as the loader runs a 2.5 entry.
const char* RunCPluginEntry(ScriptEnvironment& env, avisynth_c_plugin_init_fn* entry);

// The avs_* functions this host provides, by name, as the program exports them.
struct CHostFunction {
  const char* name;
  void* address;
};
extern const CHostFunction kCHostFunctions[];
extern const int kCHostFunctionCount;

// The interface version avs_check_version answers with: every function we provide exists in it.
inline constexpr int kCInterfaceVersion = AVS_INTERFACE_CLASSIC_26;

}  // namespace minihost
