/*
 * Serves a movie to the host as a clip, built either from a finished MovieClip or from movie bytes
 * and a tileset clip. Both constructors must set movie_ before calling SetVideoInfo, which reads
 * its properties; GetFrame then allocates each picture from the resulting vi_. Of the tileset only
 * frame 0 is kept, so its clip is let go during construction.
 */
#include "plugin/glyphreel_clip.h"

#include <new>
#include <utility>

#include "refusal.h"

namespace glyphreel {

namespace {

// Gives the host's frame reference a shared owner that TilesetPixels can hold, so the buffer lives
// as long as the pixels do.
struct KeptFrame {
  PVideoFrame frame;
};

}  // namespace

TilesetPixels KeepFrameZero(const PClip& tileset, IScriptEnvironment* env) {
  auto kept = std::make_shared<KeptFrame>(KeptFrame{tileset->GetFrame(0, env)});
  const PVideoFrame& frame = kept->frame;
  // Without a frame there is nothing to point at or keep, so the result is an empty view with no
  // owner.
  if (!frame) return TilesetPixels::Owned({nullptr, 0, 0, 0}, nullptr);
  const SheetView view{frame->GetReadPtr(), frame->GetPitch(), frame->GetRowSize(),
                       frame->GetHeight()};
  return TilesetPixels::Owned(view, std::move(kept));
}

}  // namespace glyphreel

Glyphreel::Glyphreel(std::unique_ptr<const glyphreel::MovieClip> movie)
    : vi_(), movie_(std::move(movie)) {
  SetVideoInfo();
}

Glyphreel::Glyphreel(std::vector<uint8_t> movie_bytes, PClip tileset, std::string palette_path,
                     int glyph_width, int glyph_height, IScriptEnvironment* env)
    : vi_() {
  // The reference is ours for the time of construction only; a parameter would live until the
  // caller's statement ends.
  PClip tileset_clip = tileset;
  tileset = PClip();
  if (!tileset_clip) env->ThrowError("Glyphreel: no tileset clip was given");
  try {
    // Frame 0 and the pixel type must both be taken before the clip reference is dropped below.
    // The kept frame holds its own reference, so the pixels survive that.
    glyphreel::TilesetPixels pixels = glyphreel::KeepFrameZero(tileset_clip, env);
    const int pixel_type = tileset_clip->GetVideoInfo().pixel_type;
    tileset_clip = PClip();
    movie_ = std::make_unique<const glyphreel::MovieClip>(std::move(movie_bytes), std::move(pixels),
                                                          pixel_type, std::move(palette_path),
                                                          glyph_width, glyph_height);
  } catch (const glyphreel::Refusal& refusal) {
    // Errors the host raises while giving the frame match neither handler and pass through
    // unchanged.
    env->ThrowError("%s", refusal.what());
  } catch (const std::bad_alloc&) {
    env->ThrowError("%s", glyphreel::kOutOfMemoryWhileLoading);
  }
  SetVideoInfo();
}

// Copies the movie's properties into the host's record, with the format fixed at RGB32 and 16-bit
// audio samples.
void Glyphreel::SetVideoInfo() {
  const glyphreel::ClipProperties& p = movie_->properties();
  vi_.width = p.width;
  vi_.height = p.height;
  vi_.fps_numerator = p.fps_numerator;
  vi_.fps_denominator = p.fps_denominator;
  vi_.num_frames = p.num_frames;
  vi_.pixel_type = VideoInfo::CS_BGR32;
  vi_.audio_samples_per_second = p.audio_samples_per_second;
  vi_.sample_type = VideoInfo::SAMPLE_INT16;
  vi_.num_audio_samples = p.num_audio_samples;
  vi_.nchannels = p.audio_channels;
  vi_.image_type = 0;
}

PVideoFrame GLYPHREEL_STDCALL Glyphreel::GetFrame(int n, IScriptEnvironment* env) {
  PVideoFrame frame = env->NewVideoFrame(vi_, 16);
  uint8_t* pixels = frame ? frame->GetWritePtr() : nullptr;
  // The sizes fall back to zero when no frame came, so nothing is read through a null frame before
  // the check has decided.
  if (!movie_->CanDrawInto(pixels, frame ? frame->GetRowSize() : 0,
                           frame ? frame->GetHeight() : 0)) {
    env->ThrowError("%s", movie_->UnfitPictureMessage().c_str());
  }
  try {
    movie_->DrawFrame(n, {pixels, frame->GetPitch()});
  } catch (const glyphreel::Refusal& refusal) {
    env->ThrowError("%s", refusal.what());
  }
  return frame;
}

bool GLYPHREEL_STDCALL Glyphreel::GetParity(int) { return false; }

// The start position is ignored because silence is the same at every position; only the count
// matters.
void GLYPHREEL_STDCALL Glyphreel::GetAudio(void* buf, int64_t, int64_t count, IScriptEnvironment*) {
  movie_->FillSilence(buf, count);
}

void GLYPHREEL_STDCALL Glyphreel::SetCacheHints(int, int) {}

const VideoInfo& GLYPHREEL_STDCALL Glyphreel::GetVideoInfo() { return vi_; }
