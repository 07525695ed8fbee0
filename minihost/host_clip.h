#pragma once
// What the host's own clips have in common: fixed properties, no field parity, and for filters a
// child whose audio passes through.
#include <cstring>

#include "host/avisynth.h"

namespace minihost {

class HostClip : public IClip {
 public:
  explicit HostClip(const VideoInfo& vi) : vi_(vi) {}
  bool GLYPHREEL_STDCALL GetParity(int) override { return false; }
  // Zeros for the requested span: nothing at all for a clip without audio, as ours are.
  void GLYPHREEL_STDCALL GetAudio(void* buf, int64_t, int64_t count, IScriptEnvironment*) override {
    if (buf != nullptr && count > 0) {
      std::memset(buf, 0, static_cast<size_t>(count) * vi_.BytesPerAudioSample());
    }
  }
  void GLYPHREEL_STDCALL SetCacheHints(int, int) override {}
  const VideoInfo& GLYPHREEL_STDCALL GetVideoInfo() override { return vi_; }

 protected:
  VideoInfo vi_;
};

class FilterClip : public HostClip {
 public:
  FilterClip(const PClip& child, const VideoInfo& vi) : HostClip(vi), child_(child) {}
  bool GLYPHREEL_STDCALL GetParity(int n) override { return child_->GetParity(n); }
  void GLYPHREEL_STDCALL GetAudio(void* buf, int64_t start, int64_t count,
                                  IScriptEnvironment* env) override {
    child_->GetAudio(buf, start, count, env);
  }

 protected:
  PClip child_;
};

}  // namespace minihost
