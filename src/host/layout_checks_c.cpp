// Compile-time proof that our C-interface declarations lay the host's structs out as the host
// does on every target the C face is built for: 32-bit Windows, i386 Linux (where 8-byte members
// align to 4) and 64-bit. A failing assertion here means a real host would misread our filter.
#include <stddef.h>

#include "host/avisynth_c.h"

namespace {
constexpr bool k64 = sizeof(void*) == 8;
#if defined(_WIN32)
constexpr bool kI386Linux = false;
#else
constexpr bool kI386Linux = sizeof(void*) == 4;
#endif
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "");

// Picks the 64-bit, the Win32 or the i386 Linux figure.
constexpr size_t At(size_t bits64, size_t win32, size_t i386linux) {
  return k64 ? bits64 : (kI386Linux ? i386linux : win32);
}
}  // namespace

static_assert(offsetof(AVS_Value, type) == 0 && sizeof(AVS_Value::type) == 2, "");
static_assert(offsetof(AVS_Value, array_size) == 2 && sizeof(AVS_Value::array_size) == 2, "");
static_assert(offsetof(AVS_Value, d) == At(8, 4, 4), "");
static_assert(sizeof(AVS_Value) == At(16, 8, 8), "");

static_assert(sizeof(AVS_VideoInfo) == 48, "");
static_assert(alignof(AVS_VideoInfo) == At(8, 8, 4), "");
static_assert(offsetof(AVS_VideoInfo, width) == 0 && offsetof(AVS_VideoInfo, height) == 4, "");
static_assert(offsetof(AVS_VideoInfo, fps_numerator) == 8, "");
static_assert(offsetof(AVS_VideoInfo, fps_denominator) == 12, "");
static_assert(offsetof(AVS_VideoInfo, num_frames) == 16, "");
static_assert(offsetof(AVS_VideoInfo, pixel_type) == 20, "");
static_assert(offsetof(AVS_VideoInfo, audio_samples_per_second) == 24, "");
static_assert(offsetof(AVS_VideoInfo, sample_type) == 28, "");
static_assert(offsetof(AVS_VideoInfo, num_audio_samples) == 32, "");
static_assert(offsetof(AVS_VideoInfo, nchannels) == 40, "");
static_assert(offsetof(AVS_VideoInfo, image_type) == 44, "");

static_assert(offsetof(AVS_FilterInfo, child) == 0, "");
static_assert(offsetof(AVS_FilterInfo, vi) == At(8, 8, 4), "");
static_assert(offsetof(AVS_FilterInfo, env) == At(56, 56, 52), "");
static_assert(offsetof(AVS_FilterInfo, get_frame) == At(64, 60, 56), "");
static_assert(offsetof(AVS_FilterInfo, get_parity) == At(72, 64, 60), "");
static_assert(offsetof(AVS_FilterInfo, get_audio) == At(80, 68, 64), "");
static_assert(offsetof(AVS_FilterInfo, set_cache_hints) == At(88, 72, 68), "");
static_assert(offsetof(AVS_FilterInfo, free_filter) == At(96, 76, 72), "");
static_assert(offsetof(AVS_FilterInfo, error) == At(104, 80, 76), "");
static_assert(offsetof(AVS_FilterInfo, user_data) == At(112, 84, 80), "");
static_assert(sizeof(AVS_FilterInfo) == At(120, 88, 84), "");
