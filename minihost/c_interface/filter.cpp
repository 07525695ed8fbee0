#include "minihost/c_interface/filter.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace minihost {

namespace {

// A thread-safe filter's callbacks share the filter's one error field, which the plug-in writes
// on its own threads: the host reads and clears it as one word.
const char* LoadError(const char* const* field) {
#if defined(_MSC_VER)
  return *static_cast<const char* const volatile*>(field);
#else
  return __atomic_load_n(field, __ATOMIC_ACQUIRE);
#endif
}
void ClearError(const char** field) {
#if defined(_MSC_VER)
  *static_cast<const char* volatile*>(field) = nullptr;
#else
  __atomic_store_n(field, nullptr, __ATOMIC_RELEASE);
#endif
}

}  // namespace

static_assert(sizeof(AVS_VideoInfo) == sizeof(VideoInfo) &&
                  offsetof(AVS_VideoInfo, num_audio_samples) ==
                      offsetof(VideoInfo, num_audio_samples) &&
                  offsetof(AVS_VideoInfo, image_type) == offsetof(VideoInfo, image_type),
              "the two sides' clip properties are laid out alike");

CFilterClip::CFilterClip(ScriptEnvironment* env, const AVS_Value& child, bool store_child)
    : env_(env, /*shared=*/true) {
  std::memset(&info_, 0, sizeof info_);
  // The plug-in writes the properties there as the C side's struct, and the host reads them as
  // its own, laid out alike: for the host that storage holds a VideoInfo.
  vi_ = new (&info_.vi) VideoInfo();
  info_.env = &env_;
  if (child.type == AVS_VALUE_CLIP && child.d.clip != nullptr) {
    PClip clip(static_cast<IClip*>(child.d.clip));
    *vi_ = clip->GetVideoInfo();
    if (store_child) info_.child = new AVS_Clip(clip, env);
  }
}

CFilterClip::~CFilterClip() {
  if (info_.free_filter != nullptr) info_.free_filter(&info_);
  delete info_.child;
}

int CFilterClip::ThreadingMode() {
  std::call_once(mode_asked_, [this] {
    mode_ = info_.set_cache_hints != nullptr
                ? info_.set_cache_hints(&info_, AVS_CACHE_GET_MTMODE, 0)
                : AVS_MT_SERIALIZED;
  });
  return mode_;
}

std::unique_lock<std::mutex> CFilterClip::BeginCallback() {
  std::unique_lock<std::mutex> one_at_a_time(serial_, std::defer_lock);
  if (ThreadingMode() != AVS_MT_NICE_FILTER) one_at_a_time.lock();
  const std::lock_guard<std::mutex> guard(error_guard_);
  if (callbacks_running_++ == 0) ClearError(&info_.error);
  return one_at_a_time;
}

void CFilterClip::EndCallback(bool failed, IScriptEnvironment* env) {
  const char* error = nullptr;
  {
    const std::lock_guard<std::mutex> guard(error_guard_);
    --callbacks_running_;
    if (failed) error = LoadError(&info_.error);
  }
  if (error != nullptr) env->ThrowError("%s", error);
}

PVideoFrame CFilterClip::GetFrame(int n, IScriptEnvironment* env) {
  if (info_.get_frame == nullptr) {
    if (info_.child == nullptr) env->ThrowError("a C filter without get_frame and child");
    return info_.child->clip->GetFrame(n, env);
  }
  const std::shared_lock<std::shared_mutex> beside_other_frames(audio_apart_);
  std::unique_lock<std::mutex> one_at_a_time = BeginCallback();
  AVS_VideoFrame* frame = info_.get_frame(&info_, n);
  EndCallback(frame == nullptr, env);
  if (frame == nullptr) return PVideoFrame();  // no error either: the caller gets a null frame
  // The plug-in's reference becomes the handle's.
  PVideoFrame handle(HostFrame(frame));
  ReleaseFrame(HostFrame(frame));
  return handle;
}

bool CFilterClip::GetParity(int n) {
  if (info_.get_parity != nullptr) return info_.get_parity(&info_, n) != 0;
  return info_.child != nullptr && info_.child->clip->GetParity(n);
}

void CFilterClip::GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) {
  if (info_.get_audio == nullptr) {
    if (info_.child != nullptr) info_.child->clip->GetAudio(buf, start, count, env);
    return;
  }
  const std::unique_lock<std::shared_mutex> alone(audio_apart_);
  std::unique_lock<std::mutex> one_at_a_time = BeginCallback();
  info_.get_audio(&info_, buf, start, count);
  EndCallback(true, env);
}

void CFilterClip::SetCacheHints(int cachehints, int frame_range) {
  if (info_.set_cache_hints != nullptr) info_.set_cache_hints(&info_, cachehints, frame_range);
}

const VideoInfo& CFilterClip::GetVideoInfo() { return *vi_; }

}  // namespace minihost
