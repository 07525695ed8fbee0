#pragma once
// A C plug-in's filter as one of the host's clips: the host owns the AVS_FilterInfo, the plug-in
// fills in its properties and callbacks, and the rest of the host sees an ordinary clip whose
// callback failures are the host's errors.
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "minihost/c_interface/interface.h"

namespace minihost {

class CFilterClip final : public IClip {
 public:
  // `child` is the plug-in's child argument: a clip's properties are copied into the filter's,
  // and with `store_child` the filter holds a reference to it in `info()->child`.
  CFilterClip(ScriptEnvironment* env, const AVS_Value& child, bool store_child);
  // The plug-in's free_filter first, then the stored child.
  ~CFilterClip() override;

  AVS_FilterInfo* info() { return &info_; }

  PVideoFrame GLYPHREEL_STDCALL GetFrame(int n, IScriptEnvironment* env) override;
  bool GLYPHREEL_STDCALL GetParity(int n) override;
  void GLYPHREEL_STDCALL GetAudio(void* buf, int64_t start, int64_t count,
                                  IScriptEnvironment* env) override;
  void GLYPHREEL_STDCALL SetCacheHints(int cachehints, int frame_range) override;
  const VideoInfo& GLYPHREEL_STDCALL GetVideoInfo() override;

  // The filter's answer to the threading question, asked once: frames of a filter that does not
  // answer AVS_MT_NICE_FILTER are made one at a time.
  int ThreadingMode();

 private:
  // Before a frame or audio callback: holds the filter's lock unless it is NICE, and clears the
  // error the callback may set, unless other callbacks of the filter are running.
  std::unique_lock<std::mutex> BeginCallback();
  // After the callback: the error the plug-in set in it (read when `failed`), as the host's
  // error.
  void EndCallback(bool failed, IScriptEnvironment* env);

  AVS_ScriptEnvironment env_;  // the filter's lasting handle, given to the plug-in as info_.env
  AVS_FilterInfo info_;
  VideoInfo* vi_;  // info_.vi
  std::once_flag mode_asked_;
  int mode_ = 0;
  std::mutex serial_;
  // The interface has one error per filter, which the callbacks of a NICE filter share: it is
  // cleared only when no callback runs, so a failed call's error stays until that call has read
  // it; the count and the reads are guarded by `error_guard_`.
  std::mutex error_guard_;
  int callbacks_running_ = 0;
  // A NICE filter's frames are made side by side, but its audio alone: the error an audio
  // callback leaves is then its own, not that of a frame failing beside it.
  std::shared_mutex audio_apart_;
};

}  // namespace minihost
