/*
 * Hands out guarded video frames and plays the host's part for strings, errors and function
 * registration. NewVideoFrame picks a free frame of the same layout or allocates one, resets its
 * bytes and returns a counted handle; GuardDamage later scans that frame's bytes outside the rows.
 * It must be asked while the frame is still held, since reuse writes the sentinels afresh. Frames
 * and kept strings stay until the environment is destroyed. One non-recursive mutex guards the
 * lists, so a method holding it must not call another that locks.
 */
#include "support/standin/script_environment.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace glyphreel::standin {

namespace {

// Being noreturn, it lets a slot with a return value consist of this call alone.
[[noreturn]] void NotImplemented(const char* slot) {
  throw std::logic_error(std::string("standin: ") + slot + " is not implemented");
}

// Formats twice: the first pass measures, the second writes. The first uses up its va_list, hence
// the copy. The buffer has one byte more for the terminator, trimmed at the end: "abc" needs 4
// bytes and ends up as 3. If the measuring fails, the bare format string is returned.
std::string Format(const char* fmt, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  if (length < 0) return fmt;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), fmt, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Handles may be dropped on other threads, so the count is read atomically. Acquire order makes
// what was done before a releasing decrement visible before the frame is reused.
long CountOf(const volatile long& count) { return __atomic_load_n(&count, __ATOMIC_ACQUIRE); }

}  // namespace

// One frame with its buffer and memory: [guard][height rows, pitch apart][guard], where the
// pitch padding and both guards hold the sentinel.
struct ScriptEnvironment::OwnedFrame {
  std::unique_ptr<uint8_t[]> memory;
  size_t memory_size = 0;
  VideoFrameBuffer buffer{};
  VideoFrame frame{};

  uint8_t* rows() const { return memory.get() + frame.offset; }
  // Both counts must be zero, so a buffer that is still counted keeps its frame from being reused.
  bool Free() const { return CountOf(frame.refcount) == 0 && CountOf(buffer.refcount) == 0; }

  // Lays out a fresh frame: sentinels everywhere, rows filled with kFreshByte, counts for a
  // frame held by one handle only (the 2.5 release drops the buffer's count with the frame's).
  void Reset() {
    std::memset(memory.get(), kSentinel, memory_size);
    for (int y = 0; y < frame.height; ++y) {
      std::memset(rows() + static_cast<ptrdiff_t>(y) * frame.pitch, kFreshByte,
                  static_cast<size_t>(frame.row_size));
    }
    buffer.refcount = 1;
    // Zero, because the PVideoFrame built in NewVideoFrame adds the first count itself.
    frame.refcount = 0;
  }
};

ScriptEnvironment::ScriptEnvironment() = default;
ScriptEnvironment::~ScriptEnvironment() = default;

// The caller must hold mutex_. The memory size includes the alignment, so when size, pitch and
// height all match, the alignment does too and the stored offset still fits. Returns null when no
// free frame matches.
ScriptEnvironment::OwnedFrame* ScriptEnvironment::Reusable(size_t memory_size, int pitch,
                                                           int row_size, int height) {
  for (auto& owned : frames_) {
    if (owned->memory_size == memory_size && owned->frame.pitch == pitch &&
        owned->frame.row_size == row_size && owned->frame.height == height && owned->Free()) {
      return owned.get();
    }
  }
  return nullptr;
}

PVideoFrame GLYPHREEL_STDCALL ScriptEnvironment::NewVideoFrame(const VideoInfo& vi, int align) {
  if (vi.IsPlanar()) NotImplemented("NewVideoFrame for planar pixel types");
  const int row_size = vi.RowSize();
  const int height = vi.height;
  if (row_size < 0 || height < 0) throw std::logic_error("standin: negative frame size");
  const int alignment = std::max(align, 16);
  // With a row size of 100, alignment 16 and padding 3, the pitch is 112 + 3 = 115. The padding is
  // added after rounding, so only the first row is sure to be aligned.
  const int pitch = (row_size + alignment - 1) / alignment * alignment + pitch_padding_;
  // Room for the guards, the rows, and moving the first row to an aligned address.
  const size_t memory_size = 2 * kGuardBytes + static_cast<size_t>(pitch) * height + alignment;

  // Held from the search until Reset has raised the buffer's count; otherwise two threads could be
  // given the same free frame.
  std::lock_guard<std::mutex> lock(mutex_);
  OwnedFrame* owned = Reusable(memory_size, pitch, row_size, height);
  if (owned == nullptr) {
    auto made = std::make_unique<OwnedFrame>();
    made->memory.reset(new uint8_t[memory_size]);
    made->memory_size = memory_size;
    const uintptr_t start = reinterpret_cast<uintptr_t>(made->memory.get()) + kGuardBytes;
    // Rounds up: with alignment 16, address 1000 becomes 1008. The shift is at most alignment - 1
    // bytes, which the extra room in memory_size covers, so at least kGuardBytes remain on both
    // sides of the rows.
    const uintptr_t aligned = (start + alignment - 1) / alignment * alignment;
    made->buffer.data = made->memory.get();
    made->buffer.data_size = static_cast<int>(memory_size);
    // Frame and buffer sit in one heap object, so this pointer and the handles stay valid when
    // frames_ grows.
    made->frame.vfb = &made->buffer;
    made->frame.offset =
        static_cast<int>(aligned - reinterpret_cast<uintptr_t>(made->memory.get()));
    made->frame.pitch = pitch;
    made->frame.row_size = row_size;
    made->frame.height = height;
    made->frame.pixel_type = vi.pixel_type;
    owned = made.get();
    frames_.push_back(std::move(made));
  }
  owned->Reset();
  return PVideoFrame(&owned->frame);
}

PVideoFrame ScriptEnvironment::MakeFrame(const VideoInfo& vi, const uint8_t* rows) {
  PVideoFrame frame = NewVideoFrame(vi);
  uint8_t* out = frame->GetWritePtr();
  for (int y = 0; y < frame->GetHeight(); ++y) {
    // The source advances by row size and the target by pitch: with 100 and 112, row 2 is copied
    // from byte 200 to byte 224.
    std::memcpy(out + static_cast<ptrdiff_t>(y) * frame->GetPitch(),
                rows + static_cast<ptrdiff_t>(y) * frame->GetRowSize(),
                static_cast<size_t>(frame->GetRowSize()));
  }
  return frame;
}

std::string ScriptEnvironment::GuardDamage(const VideoFrame* frame) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& owned : frames_) {
    if (&owned->frame != frame) continue;
    const uint8_t* memory = owned->memory.get();
    const uint8_t* rows = owned->rows();
    const ptrdiff_t pitch = frame->pitch;
    const uint8_t* rows_end = rows + pitch * frame->height;
    // Returns the first byte that is not the sentinel, or the end of the range when all are
    // intact, which is why the callers compare with the end.
    const auto damaged = [](const uint8_t* from, const uint8_t* to) {
      return std::find_if(from, to, [](uint8_t b) { return b != kSentinel; });
    };
    // The scan runs upwards, so the damaged byte farthest from the rows is reported: with the rows
    // at offset 72, a hit at offset 70 reads "byte 2 before the first row".
    if (const uint8_t* p = damaged(memory, rows); p != rows) {
      return "byte " + std::to_string(rows - p) + " before the first row";
    }
    for (int y = 0; y < frame->height; ++y) {
      const uint8_t* row = rows + y * pitch;
      // Positions count from the start of the row, so with rows of 100 bytes the third padding
      // byte is byte 102.
      if (const uint8_t* p = damaged(row + frame->row_size, row + pitch); p != row + pitch) {
        return "row " + std::to_string(y) + ", byte " + std::to_string(p - row) + " (rows are " +
               std::to_string(frame->row_size) + " bytes)";
      }
    }
    const uint8_t* end = memory + owned->memory_size;
    if (const uint8_t* p = damaged(rows_end, end); p != end) {
      return "byte " + std::to_string(p - rows_end) + " after the last row";
    }
    return "";
  }
  return "not a frame of this environment";
}

int ScriptEnvironment::frames_made() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts allocated frames; handing out a reused one does not raise it.
  return static_cast<int>(frames_.size());
}

int ScriptEnvironment::frames_held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(frames_.begin(), frames_.end(),
                                        [](const auto& owned) { return !owned->Free(); }));
}

std::string ScriptEnvironment::last_error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_error_;
}

std::vector<ScriptEnvironment::Registration> ScriptEnvironment::registrations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return registrations_;
}

// The pointer stays valid as more strings come in because a deque does not move its elements on
// push_back. In a vector, growth would move short strings, whose characters lie inside the string
// object.
char* ScriptEnvironment::Keep(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  strings_.push_back(std::move(text));
  return &strings_.back()[0];
}

char* GLYPHREEL_STDCALL ScriptEnvironment::SaveString(const char* s, int length) {
  // A negative length means up to the terminator; otherwise exactly that many bytes are taken,
  // zeros included.
  return Keep(length < 0 ? std::string(s) : std::string(s, static_cast<size_t>(length)));
}

char* GLYPHREEL_CDECL ScriptEnvironment::Sprintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = Format(fmt, args);
  va_end(args);
  return Keep(std::move(text));
}

char* GLYPHREEL_STDCALL ScriptEnvironment::VSprintf(const char* fmt, va_list val) {
  return Keep(Format(fmt, val));
}

void GLYPHREEL_CDECL ScriptEnvironment::ThrowError(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = Format(fmt, args);
  va_end(args);
  {
    // The lock ends with this block because Keep takes the same mutex; holding it any longer would
    // deadlock. The text is copied here since it is moved away below.
    std::lock_guard<std::mutex> lock(mutex_);
    last_error_ = text;
  }
  // Keep's storage outlives the unwinding, which destroys the local string.
  throw AvisynthError(Keep(std::move(text)));
}

void GLYPHREEL_STDCALL ScriptEnvironment::AddFunction(const char* name, const char* params,
                                                      ApplyFunc apply, void* user_data) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Name and parameters are copied into strings, while user_data stays the caller's pointer. A
  // repeated name is added again, not replaced.
  registrations_.push_back({name, params, apply, user_data});
}

bool GLYPHREEL_STDCALL ScriptEnvironment::FunctionExists(const char* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(registrations_.begin(), registrations_.end(),
                     [name](const Registration& r) { return r.name == name; });
}

AVSValue GLYPHREEL_STDCALL ScriptEnvironment::Invoke(const char* name, const AVSValue args,
                                                     const char* const* arg_names) {
  // Runs without the lock, so the handler may itself call methods of this environment.
  if (!invoke) throw NotFound();
  return invoke(name, args, arg_names);
}

void GLYPHREEL_STDCALL ScriptEnvironment::BitBlt(uint8_t* dstp, int dst_pitch, const uint8_t* srcp,
                                                 int src_pitch, int row_size, int height) {
  for (int y = 0; y < height; ++y) {
    // memmove allows source and target to overlap within a row. The signed offsets also let a
    // negative pitch walk upwards through a picture.
    std::memmove(dstp + static_cast<ptrdiff_t>(y) * dst_pitch,
                 srcp + static_cast<ptrdiff_t>(y) * src_pitch, static_cast<size_t>(row_size));
  }
}

void GLYPHREEL_STDCALL ScriptEnvironment::CheckVersion(int version) {
  if (version > AVISYNTH_INTERFACE_VERSION) {
    ThrowError("standin: interface version %d is newer than ours (%d)", version,
               AVISYNTH_INTERFACE_VERSION);
  }
}

// The slots from here on throw directly instead of through ThrowError, so last_error_ keeps its
// earlier text.
int GLYPHREEL_STDCALL ScriptEnvironment::GetCPUFlags() { NotImplemented("GetCPUFlags"); }
AVSValue GLYPHREEL_STDCALL ScriptEnvironment::GetVar(const char*) { NotImplemented("GetVar"); }
bool GLYPHREEL_STDCALL ScriptEnvironment::SetVar(const char*, const AVSValue&) {
  NotImplemented("SetVar");
}
bool GLYPHREEL_STDCALL ScriptEnvironment::SetGlobalVar(const char*, const AVSValue&) {
  NotImplemented("SetGlobalVar");
}
void GLYPHREEL_STDCALL ScriptEnvironment::PushContext(int) { NotImplemented("PushContext"); }
void GLYPHREEL_STDCALL ScriptEnvironment::PopContext() { NotImplemented("PopContext"); }
bool GLYPHREEL_STDCALL ScriptEnvironment::MakeWritable(PVideoFrame*) {
  NotImplemented("MakeWritable");
}
void GLYPHREEL_STDCALL ScriptEnvironment::AtExit(ShutdownFunc, void*) { NotImplemented("AtExit"); }
PVideoFrame GLYPHREEL_STDCALL ScriptEnvironment::Subframe(PVideoFrame, int, int, int, int) {
  NotImplemented("Subframe");
}
int GLYPHREEL_STDCALL ScriptEnvironment::SetMemoryMax(int) { NotImplemented("SetMemoryMax"); }
int GLYPHREEL_STDCALL ScriptEnvironment::SetWorkingDir(const char*) {
  NotImplemented("SetWorkingDir");
}
void* GLYPHREEL_STDCALL ScriptEnvironment::ManageCache(int, void*) {
  NotImplemented("ManageCache");
}
bool GLYPHREEL_STDCALL ScriptEnvironment::PlanarChromaAlignment(PlanarChromaAlignmentMode) {
  NotImplemented("PlanarChromaAlignment");
}
PVideoFrame GLYPHREEL_STDCALL ScriptEnvironment::SubframePlanar(PVideoFrame, int, int, int, int,
                                                                int, int, int) {
  NotImplemented("SubframePlanar");
}

}  // namespace glyphreel::standin
