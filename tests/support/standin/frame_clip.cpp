/*
 * Serves ready-made frames through the clip interface: GetFrame hands out another handle to a
 * stored frame, not a copy of its pixels, and audio is silence.
 */
#include "support/standin/frame_clip.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "support/test_clips.h"

namespace glyphreel::standin {

FrameClip::FrameClip(const VideoInfo& vi, std::vector<PVideoFrame> frames)
    : vi_(vi), frames_(std::move(frames)) {
  // The frame count follows the vector, whatever the caller's vi says.
  vi_.num_frames = static_cast<int>(frames_.size());
}

PVideoFrame GLYPHREEL_STDCALL FrameClip::GetFrame(int n, IScriptEnvironment* env) {
  // Has to come first: with no frames the clamp below would get an upper bound of -1, under its
  // lower bound.
  if (frames_.empty()) env->ThrowError("standin: the clip has no frames");
  ++frames_given_;
  return frames_[static_cast<size_t>(std::clamp(n, 0, static_cast<int>(frames_.size()) - 1))];
}

bool GLYPHREEL_STDCALL FrameClip::GetParity(int) { return false; }

void GLYPHREEL_STDCALL FrameClip::GetAudio(void* buf, int64_t, int64_t count, IScriptEnvironment*) {
  if (count > 0) std::memset(buf, 0, static_cast<size_t>(count * vi_.BytesPerAudioSample()));
}

void GLYPHREEL_STDCALL FrameClip::SetCacheHints(int, int) {}

const VideoInfo& GLYPHREEL_STDCALL FrameClip::GetVideoInfo() { return vi_; }

VideoInfo PictureInfo(int width, int height, int pixel_type) {
  return testclips::PictureInfo(width, height, pixel_type);
}

PClip MakePictureClip(ScriptEnvironment& env, const VideoInfo& vi,
                      const std::vector<uint8_t>& rows) {
  // MakeFrame gets a bare pointer and cannot check the length itself.
  if (rows.size() != static_cast<size_t>(vi.RowSize()) * static_cast<size_t>(vi.height)) {
    throw std::logic_error("standin: the picture's bytes do not match its size");
  }
  return PClip(new FrameClip(vi, {env.MakeFrame(vi, rows.data())}));
}

}  // namespace glyphreel::standin
