#pragma once
// Our declarations of the AviSynth 2.5 plug-in interface, written from the facts of its binary
// interface. Binary compatibility is the point: a host built with the same compiler family loads
// the plug-in built against this file, so the order of members and of virtual functions, their
// types and their calling conventions must stay exactly as they are. src/host/layout_checks.cpp
// pins the sizes and offsets for each target.
//
// In 2.5 every non-virtual member of these types was inline, so each plug-in carries its own copy
// of that behaviour; the inline code below is ours and follows the host's 2.5 semantics (shallow
// arrays, counted clips and frames, interlocked counts).

#include <cstdarg>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define GLYPHREEL_STDCALL __stdcall
#define GLYPHREEL_CDECL __cdecl
#else
#define GLYPHREEL_STDCALL
#define GLYPHREEL_CDECL
#endif

#if defined(__MINGW32__) && defined(__USE_MINGW_ANSI_STDIO) && __USE_MINGW_ANSI_STDIO
// MinGW's own C99 printf, which the Windows build uses throughout, reads the GNU dialect; plain
// "printf" there means the system msvcrt's, which has no %zu.
#define GLYPHREEL_PRINTF_MEMBER(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define GLYPHREEL_PRINTF_MEMBER(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define GLYPHREEL_PRINTF_MEMBER(fmt, args)
#endif

enum { AVISYNTH_INTERFACE_VERSION = 3 };

// Reference counts are the host's `long` (8 bytes on Linux x86-64, 4 on Win32) and change only by
// interlocked increment and decrement; both return the new value. Other threads may change a
// count while it is read, so it is read as one interlocked load too.
namespace glyphreel_host_detail {
#if defined(_MSC_VER)
extern "C" long __cdecl _InterlockedIncrement(long volatile*);
extern "C" long __cdecl _InterlockedDecrement(long volatile*);
inline long InterlockedAdd1(volatile long* p) { return _InterlockedIncrement(p); }
inline long InterlockedSub1(volatile long* p) { return _InterlockedDecrement(p); }
inline long InterlockedRead(const volatile long* p) { return *p; }
#else
inline long InterlockedAdd1(volatile long* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline long InterlockedSub1(volatile long* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline long InterlockedRead(const volatile long* p) { return __atomic_load_n(p, __ATOMIC_SEQ_CST); }
#endif
}  // namespace glyphreel_host_detail

// The exception the host raises for every script error. Its name, its place in the global
// namespace and its single member are what lets a plug-in catch the host's error by type.
class AvisynthError {
 public:
  const char* const msg;
  AvisynthError(const char* message) : msg(message) {}

 private:
  AvisynthError& operator=(const AvisynthError&);
};

class IScriptEnvironment;
class IClip;
class PClip;
class AVSValue;

// Clip properties: plain data, the same 48 bytes on every target.
struct VideoInfo {
  int width;
  int height;
  unsigned fps_numerator;
  unsigned fps_denominator;
  int num_frames;
  int pixel_type;
  int audio_samples_per_second;
  int sample_type;
  int64_t num_audio_samples;
  int nchannels;
  int image_type;

  enum : int {
    CS_BGR = 1 << 28,
    CS_YUV = 1 << 29,
    CS_INTERLEAVED = 1 << 30,
    CS_PLANAR = static_cast<int>(0x80000000u),
    CS_UNKNOWN = 0,
    CS_BGR24 = 1 | CS_BGR | CS_INTERLEAVED,
    CS_BGR32 = 2 | CS_BGR | CS_INTERLEAVED,
    CS_YUY2 = 4 | CS_YUV | CS_INTERLEAVED,
    CS_YV12 = 8 | CS_YUV | CS_PLANAR,
    CS_I420 = 16 | CS_YUV | CS_PLANAR,
    CS_IYUV = 16 | CS_YUV | CS_PLANAR,
  };
  enum : int { IT_BFF = 1, IT_TFF = 2, IT_FIELDBASED = 4 };
  enum : int {
    SAMPLE_INT8 = 1,
    SAMPLE_INT16 = 2,
    SAMPLE_INT24 = 4,
    SAMPLE_INT32 = 8,
    SAMPLE_FLOAT = 16,
  };

  bool HasVideo() const { return width != 0; }
  bool HasAudio() const { return audio_samples_per_second != 0; }
  bool IsRGB() const { return (pixel_type & CS_BGR) != 0; }
  bool IsRGB24() const { return (pixel_type & CS_BGR24) == CS_BGR24; }
  bool IsRGB32() const { return (pixel_type & CS_BGR32) == CS_BGR32; }
  bool IsYUV() const { return (pixel_type & CS_YUV) != 0; }
  bool IsYUY2() const { return (pixel_type & CS_YUY2) == CS_YUY2; }
  bool IsYV12() const {
    return (pixel_type & CS_YV12) == CS_YV12 || (pixel_type & CS_I420) == CS_I420;
  }
  bool IsPlanar() const { return (pixel_type & CS_PLANAR) != 0; }
  bool IsFieldBased() const { return (image_type & IT_FIELDBASED) != 0; }
  int BitsPerPixel() const {
    switch (pixel_type) {
      case CS_BGR24:
        return 24;
      case CS_BGR32:
        return 32;
      case CS_YUY2:
        return 16;
      case CS_YV12:
      case CS_I420:
        return 12;
      default:
        return 0;
    }
  }
  int BytesFromPixels(int pixels) const { return pixels * (BitsPerPixel() >> 3); }
  int RowSize() const { return BytesFromPixels(width); }
  int BytesPerChannelSample() const {
    switch (sample_type) {
      case SAMPLE_INT8:
        return 1;
      case SAMPLE_INT16:
        return 2;
      case SAMPLE_INT24:
        return 3;
      case SAMPLE_INT32:
      case SAMPLE_FLOAT:
        return 4;
      default:
        return 0;
    }
  }
  int BytesPerAudioSample() const { return nchannels * BytesPerChannelSample(); }
  int64_t AudioSamplesFromFrames(int64_t frames) const {
    if (fps_numerator == 0 || !HasVideo()) return 0;
    return frames * audio_samples_per_second * fps_denominator / fps_numerator;
  }
};

// A frame's memory, owned by the host. A plug-in reads `data` and `refcount` and bumps
// `sequence_number` on write access; only the host creates, recycles and frees buffers.
class VideoFrameBuffer {
 public:
  uint8_t* data;
  int data_size;
  volatile long sequence_number;
  volatile long refcount;
  void*
      device;  // appended by newer hosts; absent in the oldest 2.5 layout, never read by a plug-in
};

// A view of a buffer, owned and recycled by the host. The members after `pitchUV` were appended
// by later hosts; a 2.5 plug-in touches only those up to `pitchUV`.
class VideoFrame {
 public:
  volatile long refcount;
  VideoFrameBuffer* vfb;
  int offset;
  int pitch;
  int row_size;
  int height;
  int offsetU;
  int offsetV;
  int pitchUV;
  int row_sizeUV;
  int heightUV;
  int offsetA;
  int pitchA;
  int row_sizeA;
  void* properties;
  int pixel_type;

  void AddRef() { glyphreel_host_detail::InterlockedAdd1(&refcount); }
  // The 2.5 release: the buffer loses its count when this was the frame's last one. Nothing is
  // freed: the host takes frames and buffers back into its pool when their counts read 0.
  void Release() {
    if (glyphreel_host_detail::InterlockedRead(&refcount) == 1) {
      glyphreel_host_detail::InterlockedSub1(&vfb->refcount);
    }
    glyphreel_host_detail::InterlockedSub1(&refcount);
  }

  int GetPitch() const { return pitch; }
  int GetRowSize() const { return row_size; }
  int GetHeight() const { return height; }
  const uint8_t* GetReadPtr() const { return vfb->data + offset; }
  bool IsWritable() const {
    return glyphreel_host_detail::InterlockedRead(&refcount) == 1 &&
           glyphreel_host_detail::InterlockedRead(&vfb->refcount) == 1;
  }
  uint8_t* GetWritePtr() const {
    if (!IsWritable()) return nullptr;
    glyphreel_host_detail::InterlockedAdd1(&vfb->sequence_number);
    return vfb->data + offset;
  }
};

// Counted frame handle. The copy constructor and destructor are user-written on purpose: it makes
// the type non-trivial, so both sides of the interface pass and return it through memory.
class PVideoFrame {
 public:
  PVideoFrame() : p_(nullptr) {}
  PVideoFrame(VideoFrame* frame) : p_(frame) {
    if (p_) p_->AddRef();
  }
  PVideoFrame(const PVideoFrame& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  PVideoFrame& operator=(const PVideoFrame& other) {
    if (other.p_) other.p_->AddRef();
    if (p_) p_->Release();
    p_ = other.p_;
    return *this;
  }
  ~PVideoFrame() {
    if (p_) p_->Release();
  }

  VideoFrame* operator->() const { return p_; }
  VideoFrame* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  VideoFrame* p_;
};

// Base of every clip. The count starts at 0; the last Release deletes the clip through its virtual
// destructor, which sits after GetVideoInfo exactly as in the host.
class IClip {
 public:
  IClip() : refcnt(0) {}

  virtual int GLYPHREEL_STDCALL GetVersion() { return AVISYNTH_INTERFACE_VERSION; }
  virtual PVideoFrame GLYPHREEL_STDCALL GetFrame(int n, IScriptEnvironment* env) = 0;
  virtual bool GLYPHREEL_STDCALL GetParity(int n) = 0;
  virtual void GLYPHREEL_STDCALL GetAudio(void* buf, int64_t start, int64_t count,
                                          IScriptEnvironment* env) = 0;
  virtual void GLYPHREEL_STDCALL SetCacheHints(int cachehints, int frame_range) = 0;
  virtual const VideoInfo& GLYPHREEL_STDCALL GetVideoInfo() = 0;
  virtual ~IClip() {}

  void AddRef() { glyphreel_host_detail::InterlockedAdd1(&refcnt); }
  void Release() {
    if (glyphreel_host_detail::InterlockedSub1(&refcnt) == 0) delete this;
  }
  long RefCount() const { return refcnt; }

 private:
  friend struct HostLayoutChecks;
  volatile long refcnt;
};

// Counted clip handle; non-trivial for the same reason as PVideoFrame.
class PClip {
 public:
  PClip() : p_(nullptr) {}
  PClip(IClip* clip) : p_(clip) {
    if (p_) p_->AddRef();
  }
  PClip(const PClip& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  PClip& operator=(const PClip& other) {
    if (other.p_) other.p_->AddRef();
    if (p_) p_->Release();
    p_ = other.p_;
    return *this;
  }
  ~PClip() {
    if (p_) p_->Release();
  }

  IClip* operator->() const { return p_; }
  IClip* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  IClip* p_;
};

// A script value. Strings are bare pointers (the text must outlive the value: literals or
// SaveString copies); arrays point at elements the value does not own and never frees; a clip
// value holds one reference. The union stays pointer-sized on every target.
class AVSValue {
 public:
  AVSValue() : type_('v'), array_size_(0) { value_.clip = nullptr; }
  AVSValue(IClip* clip) : type_('c'), array_size_(0) {
    value_.clip = clip;
    if (clip) clip->AddRef();
  }
  AVSValue(const PClip& clip) : AVSValue(clip.get()) {}
  AVSValue(bool b) : type_('b'), array_size_(0) {
    value_.clip = nullptr;
    value_.boolean = b;
  }
  AVSValue(int i) : type_('i'), array_size_(0) {
    value_.clip = nullptr;
    value_.integer = i;
  }
  AVSValue(float f) : type_('f'), array_size_(0) {
    value_.clip = nullptr;
    value_.floating_pt = f;
  }
  AVSValue(double f) : AVSValue(static_cast<float>(f)) {}
  AVSValue(const char* s) : type_('s'), array_size_(0) { value_.string = s; }
  AVSValue(const AVSValue* elements, int size) : type_('a'), array_size_(static_cast<short>(size)) {
    value_.array = elements;
  }
  AVSValue(const AVSValue& other) : type_(other.type_), array_size_(other.array_size_) {
    value_ = other.value_;
    if (IsClip() && value_.clip) value_.clip->AddRef();
  }
  AVSValue& operator=(const AVSValue& other) {
    if (other.IsClip() && other.value_.clip) other.value_.clip->AddRef();
    if (IsClip() && value_.clip) value_.clip->Release();
    type_ = other.type_;
    array_size_ = other.array_size_;
    value_ = other.value_;
    return *this;
  }
  ~AVSValue() {
    if (IsClip() && value_.clip) value_.clip->Release();
  }

  bool Defined() const { return type_ != 'v'; }
  bool IsClip() const { return type_ == 'c'; }
  bool IsBool() const { return type_ == 'b'; }
  bool IsInt() const { return type_ == 'i'; }
  bool IsFloat() const { return type_ == 'f' || type_ == 'i'; }
  bool IsString() const { return type_ == 's'; }
  bool IsArray() const { return type_ == 'a'; }
  char Type() const { return static_cast<char>(type_); }

  PClip AsClip() const { return IsClip() ? PClip(value_.clip) : PClip(); }
  bool AsBool() const { return value_.boolean; }
  int AsInt() const { return value_.integer; }
  const char* AsString() const { return IsString() ? value_.string : nullptr; }
  double AsFloat() const { return IsInt() ? value_.integer : value_.floating_pt; }
  bool AsBool(bool def) const { return IsBool() ? value_.boolean : def; }
  int AsInt(int def) const { return IsInt() ? value_.integer : def; }
  double AsFloat(double def) const {
    return IsInt() ? value_.integer : IsFloat() ? value_.floating_pt : def;
  }
  const char* AsString(const char* def) const { return IsString() ? value_.string : def; }

  int ArraySize() const { return IsArray() ? array_size_ : 1; }
  const AVSValue& operator[](int index) const {
    return (IsArray() && index >= 0 && index < array_size_) ? value_.array[index] : *this;
  }

 private:
  friend struct HostLayoutChecks;
  short type_;
  short array_size_;
  union {
    IClip* clip;
    bool boolean;
    int integer;
    float floating_pt;
    const char* string;
    const AVSValue* array;
  } value_;
};

// The script environment the host hands to the plug-in. Slot order is the host's 2.5 order; the
// virtual destructor comes first, exactly where the host has it.
class IScriptEnvironment {
 public:
  // Raised by Invoke for a function name the host does not know.
  class NotFound {};

  typedef AVSValue(GLYPHREEL_CDECL* ApplyFunc)(AVSValue args, void* user_data,
                                               IScriptEnvironment* env);
  typedef void(GLYPHREEL_CDECL* ShutdownFunc)(void* user_data, IScriptEnvironment* env);
  enum PlanarChromaAlignmentMode {
    PlanarChromaAlignmentOff,
    PlanarChromaAlignmentOn,
    PlanarChromaAlignmentTest
  };

  virtual ~IScriptEnvironment() {}

  virtual int GLYPHREEL_STDCALL GetCPUFlags() = 0;
  virtual char* GLYPHREEL_STDCALL SaveString(const char* s, int length = -1) = 0;
  virtual char* GLYPHREEL_CDECL Sprintf(const char* fmt, ...) GLYPHREEL_PRINTF_MEMBER(2, 3) = 0;
  virtual char* GLYPHREEL_STDCALL VSprintf(const char* fmt, va_list val) = 0;
  [[noreturn]] virtual void GLYPHREEL_CDECL ThrowError(const char* fmt, ...)
      GLYPHREEL_PRINTF_MEMBER(2, 3) = 0;
  virtual void GLYPHREEL_STDCALL AddFunction(const char* name, const char* params, ApplyFunc apply,
                                             void* user_data) = 0;
  virtual bool GLYPHREEL_STDCALL FunctionExists(const char* name) = 0;
  virtual AVSValue GLYPHREEL_STDCALL Invoke(const char* name, const AVSValue args,
                                            const char* const* arg_names = nullptr) = 0;
  virtual AVSValue GLYPHREEL_STDCALL GetVar(const char* name) = 0;
  virtual bool GLYPHREEL_STDCALL SetVar(const char* name, const AVSValue& val) = 0;
  virtual bool GLYPHREEL_STDCALL SetGlobalVar(const char* name, const AVSValue& val) = 0;
  virtual void GLYPHREEL_STDCALL PushContext(int level = 0) = 0;
  virtual void GLYPHREEL_STDCALL PopContext() = 0;
  virtual PVideoFrame GLYPHREEL_STDCALL NewVideoFrame(const VideoInfo& vi, int align = 16) = 0;
  virtual bool GLYPHREEL_STDCALL MakeWritable(PVideoFrame* pvf) = 0;
  virtual void GLYPHREEL_STDCALL BitBlt(uint8_t* dstp, int dst_pitch, const uint8_t* srcp,
                                        int src_pitch, int row_size, int height) = 0;
  virtual void GLYPHREEL_STDCALL AtExit(ShutdownFunc function, void* user_data) = 0;
  virtual void GLYPHREEL_STDCALL CheckVersion(int version = AVISYNTH_INTERFACE_VERSION) = 0;
  virtual PVideoFrame GLYPHREEL_STDCALL Subframe(PVideoFrame src, int rel_offset, int new_pitch,
                                                 int new_row_size, int new_height) = 0;
  virtual int GLYPHREEL_STDCALL SetMemoryMax(int mem) = 0;
  virtual int GLYPHREEL_STDCALL SetWorkingDir(const char* newdir) = 0;
  virtual void* GLYPHREEL_STDCALL ManageCache(int key, void* data) = 0;
  virtual bool GLYPHREEL_STDCALL PlanarChromaAlignment(PlanarChromaAlignmentMode key) = 0;
  virtual PVideoFrame GLYPHREEL_STDCALL SubframePlanar(PVideoFrame src, int rel_offset,
                                                       int new_pitch, int new_row_size,
                                                       int new_height, int rel_offsetU,
                                                       int rel_offsetV, int new_pitchUV) = 0;
};

// The plug-in's entry point as the host looks it up.
typedef const char*(GLYPHREEL_STDCALL* AvisynthPluginInit2Func)(IScriptEnvironment* env);
