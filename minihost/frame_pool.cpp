/*
 * Hands out frame objects and pixel buffers, and reuses those whose reference count reads 0.
 * NewFrame joins a frame object to a buffer of its own, while NewView puts another frame object
 * over a buffer already in use and raises that buffer's count. Both change the pool under mutex_,
 * but holders lower the counts without it, so the counts need atomic access. Each new frame leaves
 * with count 1, which AdoptFrame passes on to a PVideoFrame.
 */
#include "minihost/frame_pool.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <set>

namespace minihost {
namespace {

// Acquire order keeps the pool's writes to a reused frame or buffer from moving ahead of the read
// that found its count at 0.
long ReadCount(const volatile long* count) {
#if defined(_MSC_VER)
  return *count;  // volatile reads acquire on this compiler's x86 targets
#else
  return __atomic_load_n(count, __ATOMIC_ACQUIRE);
#endif
}

// Release order makes the fields written before the count visible to a thread that then reads the
// count with acquire.
void SetCount(volatile long* count, long value) {
#if defined(_MSC_VER)
  *count = value;
#else
  __atomic_store_n(count, value, __ATOMIC_RELEASE);
#endif
}

// The byte range [lowest, highest) that `rows` rows of `row_size` bytes, `pitch` apart, starting
// at `offset`, cover; the pitch may be negative (a picture read upside down).
bool RowsInside(long long offset, int pitch, int row_size, int rows, int data_size) {
  if (rows < 0 || row_size < 0) return false;
  if (rows == 0) return true;
  // With a negative pitch the last row lies lowest: offset 900, pitch -100, 80-byte rows and 10 of
  // them give last = 0 and the range [0, 980). The final row counts for row_size only, not for a
  // whole pitch.
  long long last = offset + static_cast<long long>(pitch) * (rows - 1);
  long long lowest = pitch < 0 ? last : offset;
  long long highest = (pitch < 0 ? offset : last) + row_size;
  return lowest >= 0 && highest <= data_size;
}

}  // namespace

// Frames point at the vfb inside this object, so it must not move: buffers_ holds it through a
// unique_ptr, and growing the vector leaves its address alone.
struct FramePool::Buffer {
  explicit Buffer(const FrameLayout& layout) : alignment(static_cast<size_t>(layout.alignment)) {
    vfb.data = static_cast<uint8_t*>(
        ::operator new(static_cast<size_t>(layout.data_size), std::align_val_t(alignment)));
    vfb.data_size = layout.data_size;
    vfb.sequence_number = 0;
    vfb.refcount = 0;
    vfb.device = nullptr;
  }
  // Aligned delete must be given the same alignment as the matching new, which is why the buffer
  // remembers it.
  ~Buffer() { ::operator delete(vfb.data, std::align_val_t(alignment)); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  VideoFrameBuffer vfb{};
  size_t alignment;
};

FramePool::FramePool() = default;

FramePool::~FramePool() {
  // A frame someone still holds keeps its object and its buffer: freeing them would turn the
  // holder's later release into a write to freed memory. Leak checkers still report them.
  std::set<VideoFrameBuffer*> kept;
  size_t live = 0;
  for (auto& frame : frames_) {
    if (ReadCount(&frame->refcount) == 0) continue;
    ++live;
    // Several live views may share one buffer; the buffers to keep are found through the frames
    // that point at them.
    kept.insert(frame->vfb);
    frame.release();
  }
  for (auto& buffer : buffers_) {
    if (kept.count(&buffer->vfb) != 0) buffer.release();
  }
  if (live != 0) {
    std::fprintf(stderr,
                 "minihost: %zu frame(s) were still referenced when the script environment ended; "
                 "release every clip and frame before the environment\n",
                 live);
  }
}

// The object returned still has count 0, so the caller must set the count before it lets go of
// mutex_, or the next call could hand out the same object.
VideoFrame* FramePool::TakeFrameObject() {
  for (auto& frame : frames_) {
    if (ReadCount(&frame->refcount) == 0) return frame.get();
  }
  frames_.push_back(std::make_unique<VideoFrame>());
  return frames_.back().get();
}

VideoFrame* FramePool::NewFrame(const FrameLayout& layout, int fill) {
  std::lock_guard<std::mutex> lock(mutex_);
  Buffer* buffer = nullptr;
  for (auto& candidate : buffers_) {
    // Only an exact match in size and alignment is reused; a larger idle buffer is passed over.
    if (candidate->vfb.data_size == layout.data_size &&
        candidate->alignment == static_cast<size_t>(layout.alignment) &&
        ReadCount(&candidate->vfb.refcount) == 0) {
      buffer = candidate.get();
      break;
    }
  }
  if (buffer == nullptr) {
    buffers_.push_back(std::make_unique<Buffer>(layout));
    buffer = buffers_.back().get();
  }
  // With a negative fill, a reused buffer still shows the pixels of its previous frame.
  if (fill >= 0) std::memset(buffer->vfb.data, fill, static_cast<size_t>(layout.data_size));
  SetCount(&buffer->vfb.refcount, 1);

  VideoFrame* frame = TakeFrameObject();
  *frame = VideoFrame{};
  frame->vfb = &buffer->vfb;
  frame->offset = 0;
  frame->pitch = layout.pitch;
  frame->row_size = layout.row_size;
  frame->height = layout.height;
  frame->offsetU = layout.offset_u;
  frame->offsetV = layout.offset_v;
  frame->pitchUV = layout.pitch_uv;
  frame->row_sizeUV = layout.row_size_uv;
  frame->heightUV = layout.height_uv;
  frame->pixel_type = layout.pixel_type;
  SetCount(&frame->refcount, 1);
  return frame;
}

// The caller must hold source throughout: its buffer is read before the lock is taken, and the
// view's own count is added only near the end. A refused view takes no frame object and leaves
// *out alone.
std::string FramePool::NewView(const VideoFrame& source, const FrameView& view, VideoFrame** out) {
  const int data_size = source.vfb->data_size;
  const long long offset = static_cast<long long>(source.offset) + view.rel_offset;
  const long long offset_u = static_cast<long long>(source.offsetU) + view.rel_offset_u;
  const long long offset_v = static_cast<long long>(source.offsetV) + view.rel_offset_v;
  int height_uv = 0;
  int row_size_uv = 0;
  if (view.planar) {
    if (source.row_size == 0 || source.height == 0) return "Subframe: the source has no planes";
    // Chroma scales by the source's own ratio: a 320x240 view of a 640x480 YV12 frame gets 320 *
    // 320 / 640 = 160 bytes by 240 * 240 / 480 = 120 rows. The product is taken in long long
    // because it can exceed an int.
    row_size_uv = static_cast<int>(static_cast<long long>(view.row_size) * source.row_sizeUV /
                                   source.row_size);
    height_uv =
        static_cast<int>(static_cast<long long>(view.height) * source.heightUV / source.height);
  }
  if (!RowsInside(offset, view.pitch, view.row_size, view.height, data_size) ||
      (view.planar && (!RowsInside(offset_u, view.pitch_uv, row_size_uv, height_uv, data_size) ||
                       !RowsInside(offset_v, view.pitch_uv, row_size_uv, height_uv, data_size)))) {
    return "Subframe: the new frame would reach outside the source frame's buffer";
  }

  std::lock_guard<std::mutex> lock(mutex_);
  VideoFrame* frame = TakeFrameObject();
  *frame = VideoFrame{};
  frame->vfb = source.vfb;
  frame->offset = static_cast<int>(offset);
  frame->pitch = view.pitch;
  frame->row_size = view.row_size;
  frame->height = view.height;
  // For a packed view the plane fields keep the values the reset above gave them, not those of the
  // object's earlier use.
  if (view.planar) {
    frame->offsetU = static_cast<int>(offset_u);
    frame->offsetV = static_cast<int>(offset_v);
    frame->pitchUV = view.pitch_uv;
    frame->row_sizeUV = row_size_uv;
    frame->heightUV = height_uv;
  }
  frame->pixel_type = source.pixel_type;
  // The view needs a count of its own, or NewFrame could reuse the buffer once the source is
  // released. It is atomic because other holders may change the count without mutex_.
  glyphreel_host_detail::InterlockedAdd1(&source.vfb->refcount);
  SetCount(&frame->refcount, 1);
  *out = frame;
  return std::string();
}

// Idle objects are included, since frames_ does not shrink while the pool lives.
size_t FramePool::FrameObjectCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.size();
}

size_t FramePool::BufferCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return buffers_.size();
}

// Call this once per fresh frame: the handle adds its own count and the pool's is then dropped, 1
// + 1 - 1 = 1. A second call would take away the count that the first handle relies on.
PVideoFrame AdoptFrame(VideoFrame* frame) {
  PVideoFrame handle(frame);  // count 2 for a moment: never 0, so never taken back meanwhile
  glyphreel_host_detail::InterlockedSub1(&frame->refcount);
  return handle;
}

}  // namespace minihost
