#pragma once
// Where the rows and planes of a new frame go in its buffer: the host's pitch rule (the row size
// rounded up to a multiple of max(requested alignment, 64), every plane starting on such a
// boundary), plus a test setting that widens every pitch so code that assumes pitch == row size
// shows itself.
#include <string>

#include "host/avisynth.h"

namespace minihost {

inline constexpr int kMinimumAlignment = 64;
inline constexpr int kMaximumAlignment = 4096;

struct FrameLayout {
  int pixel_type = 0;
  int row_size = 0;
  int height = 0;
  int pitch = 0;
  // Planar formats only (YV12, I420); zero for packed ones.
  int row_size_uv = 0;
  int height_uv = 0;
  int pitch_uv = 0;
  int offset_u = 0;
  int offset_v = 0;
  int data_size = 0;
  int alignment = kMinimumAlignment;  // of the buffer's first byte
};

// Lays out a frame of `vi`'s size and pixel type. Returns an empty text on success, else the
// reason the frame cannot be made (unsupported pixel type, bad size, too large).
std::string ComputeLayout(const VideoInfo& vi, int align, int extra_pitch, FrameLayout* out);

}  // namespace minihost
