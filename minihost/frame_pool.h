#pragma once
// The host's frames and frame buffers. A 2.5 plug-in's baked release only lowers the counts and
// never frees, so the pool takes a frame object back when its count reads 0 and a buffer when its
// count reads 0, and memory stays flat however many frames are made. Thread-safe: several threads
// may make and drop frames at once.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "host/avisynth.h"
#include "minihost/frame_layout.h"

namespace minihost {

// A sub-rectangle of an existing frame's buffer, offsets relative to the source frame's.
struct FrameView {
  int rel_offset = 0;
  int pitch = 0;
  int row_size = 0;
  int height = 0;
  bool planar = false;
  int rel_offset_u = 0;
  int rel_offset_v = 0;
  int pitch_uv = 0;
};

class FramePool {
 public:
  FramePool();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;
  // Frames still referenced at this point (a caller kept a frame or a clip past the environment)
  // are left allocated rather than freed under their holder.
  ~FramePool();

  // A frame over a buffer of its own: frame count 1, buffer count 1. With fill >= 0 every byte of
  // the buffer is set to it.
  VideoFrame* NewFrame(const FrameLayout& layout, int fill);
  // Another view of `source`'s buffer: frame count 1, the buffer's count one higher. Empty text on
  // success, else why the view would reach outside the buffer.
  std::string NewView(const VideoFrame& source, const FrameView& view, VideoFrame** out);

  size_t FrameObjectCount();
  size_t BufferCount();

 private:
  struct Buffer;
  VideoFrame* TakeFrameObject();  // with mutex_ held

  std::mutex mutex_;
  std::vector<std::unique_ptr<VideoFrame>> frames_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
};

// A handle that owns the one count a fresh frame from the pool starts with.
PVideoFrame AdoptFrame(VideoFrame* frame);

}  // namespace minihost
