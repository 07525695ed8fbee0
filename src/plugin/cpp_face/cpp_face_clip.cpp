/*
 * Presents a finished movie clip to the 2.5 host. The constructor fills the video information
 * once, and GetFrame later allocates pictures from that same record, so the announced format and
 * the delivered frames agree.
 */
#include "plugin/cpp_face/cpp_face_clip.h"

#include <string>
#include <utility>

#include "plugin/creation/avisynth_faces.h"
#include "plugin/creation/creation.h"

namespace glyphreel {

CppFaceClip::CppFaceClip(std::unique_ptr<const MovieClip> movie) : vi_(), movie_(std::move(movie)) {
  // Reads movie_, because the move has already emptied the parameter.
  SetVideoInfo(movie_->properties(), VideoInfo::CS_BGR32, VideoInfo::SAMPLE_INT16, vi_);
}

PVideoFrame GLYPHREEL_STDCALL CppFaceClip::GetFrame(int n, IScriptEnvironment* env) {
  PVideoFrame frame = env->NewVideoFrame(vi_, 16);
  uint8_t* pixels = frame ? frame->GetWritePtr() : nullptr;
  // A missing frame is passed as null with zero sizes, so this check covers it too. ThrowError
  // does not return, so drawing starts only on an accepted picture.
  if (!movie_->CanDrawInto(pixels, frame ? frame->GetRowSize() : 0,
                           frame ? frame->GetHeight() : 0)) {
    env->ThrowError("%s", movie_->UnfitPictureMessage().c_str());
  }
  try {
    movie_->DrawFrame(n, {pixels, frame->GetPitch()});
  } catch (...) {
    env->ThrowError("%s", FrameFailureMessage(n, movie_->properties()).c_str());
  }
  return frame;
}

bool GLYPHREEL_STDCALL CppFaceClip::GetParity(int) { return false; }

void GLYPHREEL_STDCALL CppFaceClip::GetAudio(void* buf, int64_t, int64_t count,
                                             IScriptEnvironment*) {
  movie_->FillSilence(buf, count);
}

void GLYPHREEL_STDCALL CppFaceClip::SetCacheHints(int, int) {}

const VideoInfo& GLYPHREEL_STDCALL CppFaceClip::GetVideoInfo() { return vi_; }

}  // namespace glyphreel
