// The avs_* functions our host provides to C plug-ins, exported by the program that links the
// host (a plug-in finds them there at run time), and the running of a module's C entry. Each one
// is a thin translation to the host's own operations; no exception ever leaves one: a failure
// becomes the interface's error return, with its text for avs_get_error or avs_clip_get_error.
#include <exception>
#include <new>

#include "minihost/c_interface/filter.h"
#include "minihost/c_interface/interface.h"

#if defined(_WIN32)
#define MINIHOST_C_EXPORT __declspec(dllexport)
#else
#define MINIHOST_C_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
#define MINIHOST_DECLARE_EXPORT(name, stack_bytes) MINIHOST_C_EXPORT name##_fn name;
AVSC_HOST_FUNCTIONS(MINIHOST_DECLARE_EXPORT)
#undef MINIHOST_DECLARE_EXPORT
}

namespace minihost {
namespace {

// The text of the exception being handled, kept by `env`.
const char* CurrentError(ScriptEnvironment* env) noexcept {
  try {
    try {
      throw;
    } catch (const AvisynthError& error) {
      return env->SaveString(error.msg != nullptr ? error.msg : "(no message)");
    } catch (const IScriptEnvironment::NotFound&) {
      return "Function Not Found";
    } catch (const std::bad_alloc&) {
      return "out of memory";
    } catch (const std::exception& error) {
      return env->SaveString(error.what());
    }
  } catch (...) {
  }
  return "unknown error";
}

// Runs `body` for an avs_* function called with `env`; on a failure records its text and answers
// `failed`.
template <typename T, typename Body>
T Guarded(AVS_ScriptEnvironment* env, T failed, Body body) noexcept {
  if (env == nullptr) return failed;
  try {
    if (!env->shared_by_threads) env->error = nullptr;
    return body(env->host);
  } catch (...) {
    env->error = CurrentError(env->host);
  }
  return failed;
}

AVS_Value ErrorValue(const char* text) {
  AVS_Value v{};
  v.type = AVS_VALUE_ERROR;
  v.d.string = text;
  return v;
}

// Frame planes: the default one only, which is all a packed format has.
template <typename T>
T OfPlane(const AVS_VideoFrame* frame, int plane, T (*get)(const VideoFrame&)) {
  if (frame == nullptr || plane != AVS_DEFAULT_PLANE) return T();
  return get(*HostFrame(frame));
}

}  // namespace

const char* RunCPluginEntry(ScriptEnvironment& env, avisynth_c_plugin_init_fn* entry) {
  return env.RunPluginEntry([&env, entry] {
    AVS_ScriptEnvironment call_env(&env);
    return entry(&call_env);
  });
}

#define MINIHOST_LIST_EXPORT(name, stack_bytes) {#name, reinterpret_cast<void*>(&::name)},
const CHostFunction kCHostFunctions[] = {AVSC_HOST_FUNCTIONS(MINIHOST_LIST_EXPORT)};
#undef MINIHOST_LIST_EXPORT
const int kCHostFunctionCount =
    static_cast<int>(sizeof kCHostFunctions / sizeof kCHostFunctions[0]);

}  // namespace minihost

using minihost::Guarded;
using minihost::HostFrame;
using minihost::ScriptEnvironment;

extern "C" {

int AVSC_CC avs_check_version(AVS_ScriptEnvironment* env, int version) {
  return Guarded(env, -1, [version](ScriptEnvironment* host) {
    if (version > minihost::kCInterfaceVersion) {
      host->ThrowError("Plugin was designed for a later version of Avisynth (%d)", version);
    }
    return 0;
  });
}

const char* AVSC_CC avs_get_error(AVS_ScriptEnvironment* env) {
  return env != nullptr ? env->error.load() : nullptr;
}

int AVSC_CC avs_add_function(AVS_ScriptEnvironment* env, const char* name, const char* params,
                             AVS_ApplyFunc apply, void* user_data) {
  return Guarded(env, -1, [&](ScriptEnvironment* host) {
    const char* error = minihost::AddCFunction(*host, name, params, apply, user_data);
    if (error != nullptr) host->ThrowError("%s", error);
    return 0;
  });
}

const char* AVSC_CC avs_save_string(AVS_ScriptEnvironment* env, const char* s, int length) {
  return Guarded(env, static_cast<const char*>(nullptr), [&](ScriptEnvironment* host) {
    return static_cast<const char*>(host->SaveString(s, length));
  });
}

// The host copies the arguments: the caller keeps and never releases its own.
AVS_Value AVSC_CC avs_invoke(AVS_ScriptEnvironment* env, const char* name, AVS_Value args,
                             const char** arg_names) {
  AVS_Value result = Guarded(env, minihost::ErrorValue(nullptr), [&](ScriptEnvironment* host) {
    minihost::HostValues values;
    const AVSValue host_args = values.From(args, host);
    return minihost::ToCValue(host->Invoke(name, host_args, arg_names), host);
  });
  if (result.type == AVS_VALUE_ERROR && env != nullptr) result.d.string = env->error;
  return result;
}

void AVSC_CC avs_copy_value(AVS_Value* dest, AVS_Value src) {
  if (dest == nullptr) return;
  *dest = src;
  if (src.type == AVS_VALUE_CLIP && src.d.clip != nullptr)
    static_cast<IClip*>(src.d.clip)->AddRef();
}

void AVSC_CC avs_release_value(AVS_Value value) { minihost::ReleaseCValue(value); }

AVS_Clip* AVSC_CC avs_take_clip(AVS_Value value, AVS_ScriptEnvironment* env) {
  return Guarded(env, static_cast<AVS_Clip*>(nullptr), [&](ScriptEnvironment* host) {
    if (value.type != AVS_VALUE_CLIP || value.d.clip == nullptr) {
      host->ThrowError("avs_take_clip: the value is not a clip");
    }
    return new AVS_Clip(PClip(static_cast<IClip*>(value.d.clip)), host);
  });
}

void AVSC_CC avs_set_to_clip(AVS_Value* value, AVS_Clip* clip) {
  if (value == nullptr) return;
  *value = AVS_Value{};
  value->type = AVS_VALUE_CLIP;
  IClip* raw = clip != nullptr ? clip->clip.get() : nullptr;
  if (raw != nullptr) raw->AddRef();
  value->d.clip = raw;
}

void AVSC_CC avs_release_clip(AVS_Clip* clip) { delete clip; }

const AVS_VideoInfo* AVSC_CC avs_get_video_info(AVS_Clip* clip) {
  if (clip == nullptr || !clip->clip) return nullptr;
  return reinterpret_cast<const AVS_VideoInfo*>(&clip->clip->GetVideoInfo());
}

AVS_VideoFrame* AVSC_CC avs_get_frame(AVS_Clip* clip, int n) {
  if (clip == nullptr || !clip->clip) return nullptr;
  // The error is never cleared: threads of a thread-safe filter share its child's handle, and
  // one's success must not wipe the error another is about to read after its null frame.
  try {
    return minihost::HandOutFrame([clip, n] { return clip->clip->GetFrame(n, clip->host); });
  } catch (...) {
    clip->error = minihost::CurrentError(clip->host);
  }
  return nullptr;
}

const char* AVSC_CC avs_clip_get_error(AVS_Clip* clip) {
  return clip != nullptr ? clip->error.load() : nullptr;
}

AVS_Clip* AVSC_CC avs_new_c_filter(AVS_ScriptEnvironment* env, AVS_FilterInfo** fi, AVS_Value child,
                                   int store_child) {
  return Guarded(env, static_cast<AVS_Clip*>(nullptr), [&](ScriptEnvironment* host) {
    auto* filter = new minihost::CFilterClip(host, child, store_child != 0);
    PClip held(filter);
    if (fi != nullptr) *fi = filter->info();
    return new AVS_Clip(held, host);
  });
}

AVS_VideoFrame* AVSC_CC avs_new_video_frame_a(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi,
                                              int align) {
  return Guarded(env, static_cast<AVS_VideoFrame*>(nullptr), [&](ScriptEnvironment* host) {
    if (vi == nullptr) host->ThrowError("avs_new_video_frame_a: no clip properties");
    return minihost::HandOutFrame(
        [&] { return host->NewVideoFrame(*reinterpret_cast<const VideoInfo*>(vi), align); });
  });
}

void AVSC_CC avs_release_video_frame(AVS_VideoFrame* frame) {
  minihost::ReleaseFrame(HostFrame(frame));
}

int AVSC_CC avs_get_pitch_p(const AVS_VideoFrame* frame, int plane) {
  return minihost::OfPlane<int>(frame, plane, [](const VideoFrame& f) { return f.GetPitch(); });
}

int AVSC_CC avs_get_row_size_p(const AVS_VideoFrame* frame, int plane) {
  return minihost::OfPlane<int>(frame, plane, [](const VideoFrame& f) { return f.GetRowSize(); });
}

int AVSC_CC avs_get_height_p(const AVS_VideoFrame* frame, int plane) {
  return minihost::OfPlane<int>(frame, plane, [](const VideoFrame& f) { return f.GetHeight(); });
}

const unsigned char* AVSC_CC avs_get_read_ptr_p(const AVS_VideoFrame* frame, int plane) {
  return minihost::OfPlane<const unsigned char*>(
      frame, plane, [](const VideoFrame& f) -> const unsigned char* { return f.GetReadPtr(); });
}

// Null unless the frame and its buffer are the caller's alone.
unsigned char* AVSC_CC avs_get_write_ptr_p(const AVS_VideoFrame* frame, int plane) {
  return minihost::OfPlane<unsigned char*>(
      frame, plane, [](const VideoFrame& f) -> unsigned char* { return f.GetWritePtr(); });
}

}  // extern "C"
