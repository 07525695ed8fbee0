#include "minihost/c_filter.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace minihost {

static_assert(sizeof(AVS_VideoInfo) == sizeof(VideoInfo) &&
                  offsetof(AVS_VideoInfo, num_audio_samples) ==
                      offsetof(VideoInfo, num_audio_samples) &&
                  offsetof(AVS_VideoInfo, image_type) == offsetof(VideoInfo, image_type),
              "the two sides' clip properties are laid out alike");

CFilterClip::CFilterClip(ScriptEnvironment* env, const AVS_Value& child, bool store_child)
    : env_(env) {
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
  // Written only when set, so threads sharing a filter that does not fail only read it.
  if (info_.error != nullptr) info_.error = nullptr;
  return one_at_a_time;
}

void CFilterClip::RaiseSetError(IScriptEnvironment* env) {
  const char* error = info_.error;
  if (error != nullptr) env->ThrowError("%s", error);
}

PVideoFrame CFilterClip::GetFrame(int n, IScriptEnvironment* env) {
  if (info_.get_frame == nullptr) {
    if (info_.child == nullptr) env->ThrowError("a C filter without get_frame and child");
    return info_.child->clip->GetFrame(n, env);
  }
  std::unique_lock<std::mutex> one_at_a_time = BeginCallback();
  AVS_VideoFrame* frame = info_.get_frame(&info_, n);
  if (frame == nullptr) {
    RaiseSetError(env);
    return PVideoFrame();  // no error either: the caller gets a null frame
  }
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
  std::unique_lock<std::mutex> one_at_a_time = BeginCallback();
  info_.get_audio(&info_, buf, start, count);
  RaiseSetError(env);
}

void CFilterClip::SetCacheHints(int cachehints, int frame_range) {
  if (info_.set_cache_hints != nullptr) info_.set_cache_hints(&info_, cachehints, frame_range);
}

const VideoInfo& CFilterClip::GetVideoInfo() { return *vi_; }

}  // namespace minihost
