#pragma once
// What one caller's picture shows: the frame a clip drew into it last and that frame's cells, so
// that the next frame in order redraws only the cells that changed. It belongs to the picture's
// owner (a player's buffer, a host face's sequential reader), never to the clip, which any
// number of threads share: each picture that is drawn so has one of its own.
#include <cstdint>
#include <utility>
#include <vector>

#include "clip/frame_store.h"
#include "clip/glyph_sheet.h"

namespace glyphreel {

class DrawnPicture {
 public:
  // The picture was changed by something else, or is gone: the next frame is drawn whole.
  void Forget() {
    frame_ = -1;
    shown_ = HeldFrameCells{};
  }

  // The frame number the picture shows, or -1 when it is not known.
  int frame() const { return frame_; }

 private:
  friend class MovieClip;

  bool Shows(const void* clip, PictureView out) const {
    return frame_ >= 0 && clip_ == clip && out_.pixels == out.pixels && out_.pitch == out.pitch;
  }

  const void* clip_ = nullptr;
  PictureView out_{nullptr, 0};
  int frame_ = -1;
  // The cells shown, kept where the frame store has them (a CMV's inflated chunk stays alive
  // while they are held, so at most one chunk more than the clip's own cache): no copy.
  HeldFrameCells shown_{};
  std::vector<uint8_t> changed_rows_;  // a byte for each row, made once
};

}  // namespace glyphreel
