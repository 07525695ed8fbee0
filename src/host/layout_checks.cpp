// Compile-time proof that our declarations lay the host's types out as the host does, on both
// targets we build for: Linux x86-64 (8-byte long and pointers) and 32-bit Windows (4 and 4).
// A failing assertion here means a real host would misread the plug-in's objects.
#include <cstddef>
#include <type_traits>

#include "host/avisynth.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

namespace {
// Win64 has 8-byte pointers but a 4-byte long, so it matches neither flag and stops at the
// assertion below.
constexpr bool kLinux64 = sizeof(void*) == 8 && sizeof(long) == 8;
constexpr bool kWin32 = sizeof(void*) == 4 && sizeof(long) == 4;
static_assert(kLinux64 || kWin32, "the host interface is laid out for Linux x86-64 and Win32 only");
constexpr std::size_t P = sizeof(void*);

// Picks the Linux x86-64 or the Win32 figure.
constexpr std::size_t LW(std::size_t linux64, std::size_t win32) {
  // That assertion leaves Win32 as the one case that can reach the second figure.
  return kLinux64 ? linux64 : win32;
}

// No object is made of this type; it exists for offsetof alone. The member is a char because
// alignment 1 puts it on the first byte the base leaves free. Were the count a 4-byte int on
// Linux, sizeof(IClip) would still round up to 16, but this member would land at 12.
struct ClipMemberProbe : IClip {
  char first_member;
};
}  // namespace

struct HostLayoutChecks {
  static_assert(sizeof(AvisynthError) == P, "AvisynthError is one text pointer");
  static_assert(offsetof(AvisynthError, msg) == 0, "");

  // Eight 4-byte fields, one 8-byte field and two more 4-byte fields make 32 + 8 + 8 = 48 with no
  // padding, so one figure serves both targets.
  static_assert(sizeof(VideoInfo) == 48 && alignof(VideoInfo) == 8, "");
  static_assert(offsetof(VideoInfo, width) == 0 && offsetof(VideoInfo, height) == 4, "");
  static_assert(offsetof(VideoInfo, fps_numerator) == 8 &&
                    offsetof(VideoInfo, fps_denominator) == 12,
                "");
  static_assert(offsetof(VideoInfo, num_frames) == 16 && offsetof(VideoInfo, pixel_type) == 20, "");
  static_assert(offsetof(VideoInfo, audio_samples_per_second) == 24, "");
  static_assert(offsetof(VideoInfo, sample_type) == 28, "");
  static_assert(offsetof(VideoInfo, num_audio_samples) == 32, "");
  static_assert(offsetof(VideoInfo, nchannels) == 40 && offsetof(VideoInfo, image_type) == 44, "");

  static_assert(offsetof(VideoFrameBuffer, data) == 0, "");
  static_assert(offsetof(VideoFrameBuffer, data_size) == LW(8, 4), "");
  static_assert(offsetof(VideoFrameBuffer, sequence_number) == LW(16, 8), "");
  static_assert(offsetof(VideoFrameBuffer, refcount) == LW(24, 12), "");
  static_assert(offsetof(VideoFrameBuffer, device) == LW(32, 16), "");
  static_assert(sizeof(VideoFrameBuffer) == LW(40, 20), "");

  static_assert(offsetof(VideoFrame, refcount) == 0, "");
  static_assert(offsetof(VideoFrame, vfb) == LW(8, 4), "");
  // From here to row_sizeA the members are 4 bytes apart on both targets. The Win32 figure trails
  // by 8 because the two members before take 16 bytes on Linux and 8 on Win32.
  static_assert(offsetof(VideoFrame, offset) == LW(16, 8), "");
  static_assert(offsetof(VideoFrame, pitch) == LW(20, 12), "");
  static_assert(offsetof(VideoFrame, row_size) == LW(24, 16), "");
  static_assert(offsetof(VideoFrame, height) == LW(28, 20), "");
  static_assert(offsetof(VideoFrame, offsetU) == LW(32, 24), "");
  static_assert(offsetof(VideoFrame, offsetV) == LW(36, 28), "");
  static_assert(offsetof(VideoFrame, pitchUV) == LW(40, 32), "");
  static_assert(offsetof(VideoFrame, row_sizeUV) == LW(44, 36), "");
  static_assert(offsetof(VideoFrame, heightUV) == LW(48, 40), "");
  static_assert(offsetof(VideoFrame, offsetA) == LW(52, 44), "");
  static_assert(offsetof(VideoFrame, pitchA) == LW(56, 48), "");
  static_assert(offsetof(VideoFrame, row_sizeA) == LW(60, 52), "");
  static_assert(offsetof(VideoFrame, properties) == LW(64, 56), "");
  static_assert(offsetof(VideoFrame, pixel_type) == LW(72, 60), "");
  // Linux ends at 72 + 4 = 76 and is rounded up to 80 for the 8-byte pointers; Win32 ends at 60 +
  // 4 = 64 exactly.
  static_assert(sizeof(VideoFrame) == LW(80, 64), "");

  static_assert(sizeof(PVideoFrame) == P && sizeof(PClip) == P, "handles are one pointer");
  static_assert(sizeof(IScriptEnvironment) == P, "the environment is a vtable pointer only");

  // The count is the host's long; a derived clip's own members start right after it.
  static_assert(sizeof(IClip) == LW(16, 8), "");
  static_assert(offsetof(IClip, refcnt) == LW(8, 4), "");
  static_assert(sizeof(IClip::refcnt) == LW(8, 4), "");
  static_assert(offsetof(ClipMemberProbe, first_member) == LW(16, 8), "");

  static_assert(offsetof(AVSValue, type_) == 0 && sizeof(AVSValue::type_) == 2, "");
  static_assert(offsetof(AVSValue, array_size_) == 2 && sizeof(AVSValue::array_size_) == 2, "");
  // The two 2-byte fields end at 4. Linux then leaves 4 bytes of padding before the union; Win32
  // leaves none.
  static_assert(offsetof(AVSValue, value_) == LW(8, 4), "");
  // A double or 64-bit integer held directly in the union would pass on Linux but widen it to 8
  // bytes on Win32.
  static_assert(sizeof(AVSValue::value_) == P, "the value union stays pointer-sized");
  static_assert(sizeof(AVSValue) == LW(16, 8), "");

  // User-written copy and destruction make both sides pass these through memory, never registers.
  static_assert(!std::is_trivially_copyable<AVSValue>::value, "");
  // Size alone does not settle this: a trivially copyable handle would still be one pointer wide,
  // yet could travel in a register.
  static_assert(!std::is_trivially_copyable<PClip>::value, "");
  static_assert(!std::is_trivially_copyable<PVideoFrame>::value, "");
  static_assert(!std::is_trivially_destructible<AVSValue>::value, "");
};
