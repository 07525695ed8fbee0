#pragma once
/* Our declarations of the host family's C plug-in interface, written from the facts of its binary
 * interface, for both sides: the plug-in's C face and our own host, which provides the avs_*
 * functions. The layout of every struct and the calling convention of every function must stay
 * exactly as they are; src/host/layout_checks_c.cpp pins the sizes and offsets for Win32, i386
 * Linux and 64-bit targets.
 *
 * The plug-in never links these functions: it looks them up at run time in the loaded host, so
 * each one is declared here as a function type (name_fn). A host defines the function itself, and
 * `name_fn name;` declares it, which makes the compiler hold its definition to this signature. */

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
/* 32-bit Windows hosts built with MSVC call every entry and callback, and provide every avs_*
 * function, as stdcall; everywhere else there is one convention. */
#define AVSC_CC __stdcall
#else
#define AVSC_CC
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AVS_Clip AVS_Clip;
typedef struct AVS_ScriptEnvironment AVS_ScriptEnvironment;
typedef struct AVS_VideoFrame AVS_VideoFrame;
typedef struct AVS_FilterInfo AVS_FilterInfo;

/* The interface versions a host reports through avs_check_version. */
enum {
  AVS_INTERFACE_CLASSIC_25 = 3,
  AVS_INTERFACE_CLASSIC_26 = 6,
  AVS_INTERFACE_PLUS_351 = 7,
  AVS_INTERFACE_PLUS_36 = 8,
  AVS_INTERFACE_PLUS_371 = 9,
  AVS_INTERFACE_PLUS_373 = 10,
  AVS_INTERFACE_PLUS_374 = 11
};

/* Script value types ('e' exists only in the C interface). */
enum {
  AVS_VALUE_VOID = 'v',
  AVS_VALUE_CLIP = 'c',
  AVS_VALUE_BOOL = 'b',
  AVS_VALUE_INT = 'i',
  AVS_VALUE_FLOAT = 'f',
  AVS_VALUE_STRING = 's',
  AVS_VALUE_ARRAY = 'a',
  AVS_VALUE_ERROR = 'e'
};

/* A script value: 8 bytes on 32-bit targets, 16 on 64-bit, the union at 4 or 8. A clip value holds
 * a raw host pointer that only avs_take_clip turns into an AVS_Clip*. */
typedef struct AVS_Value AVS_Value;
struct AVS_Value {
  short type;
  short array_size;
  union {
    void* clip;
    char boolean;
    int integer;
    float floating_pt;
    const char* string; /* 's' and 'e' */
    const AVS_Value* array;
  } d;
};

/* Clip properties: the same 48 bytes on every target (aligned to 8, to 4 on i386 Linux). */
typedef struct AVS_VideoInfo {
  int width;
  int height;
  unsigned fps_numerator;
  unsigned fps_denominator;
  int num_frames;
  int pixel_type;
  int audio_samples_per_second; /* 0: no audio */
  int sample_type;
  int64_t num_audio_samples;
  int nchannels;
  int image_type;
} AVS_VideoInfo;

enum {
  AVS_CS_BGR = 1 << 28,
  AVS_CS_YUV = 1 << 29,
  AVS_CS_BGR24 = 0x50000001,
  AVS_CS_BGR32 = 0x50000002, /* B,G,R,A bytes, rows stored bottom-up */
  AVS_CS_YUY2 = 0x60000004,
  AVS_CS_YV12 = (int)0xA0000008,
  AVS_CS_I420 = (int)0xA0000010,
  AVS_CS_YV16 = (int)0xA0000308,
  AVS_CS_YV24 = (int)0xA000030B,
  AVS_CS_Y8 = (int)0xE0000000
};

enum {
  AVS_SAMPLE_INT8 = 1,
  AVS_SAMPLE_INT16 = 2,
  AVS_SAMPLE_INT24 = 4,
  AVS_SAMPLE_INT32 = 8,
  AVS_SAMPLE_FLOAT = 16
};

enum { AVS_IT_BFF = 1, AVS_IT_TFF = 2, AVS_IT_FIELDBASED = 4 };

/* Frame planes: RGB32 frames have only the default plane. */
enum { AVS_DEFAULT_PLANE = 0 };

/* The host asks a filter's set_cache_hints for its threading mode with this hint; every other
 * hint must be answered with 0. */
enum { AVS_CACHE_GET_MTMODE = 509 };
enum { AVS_MT_NICE_FILTER = 1, AVS_MT_MULTI_INSTANCE = 2, AVS_MT_SERIALIZED = 3 };

/* A filter's callbacks. */
typedef AVS_VideoFrame*(AVSC_CC* AVS_GetFrameFunc)(AVS_FilterInfo* fi, int n);
typedef int(AVSC_CC* AVS_GetParityFunc)(AVS_FilterInfo* fi, int n);
typedef int(AVSC_CC* AVS_GetAudioFunc)(AVS_FilterInfo* fi, void* buf, int64_t start, int64_t count);
typedef int(AVSC_CC* AVS_SetCacheHintsFunc)(AVS_FilterInfo* fi, int cachehints, int frame_range);
typedef void(AVSC_CC* AVS_FreeFilterFunc)(AVS_FilterInfo* fi);

/* The host allocates this for avs_new_c_filter, zeroes it and sets env, which stays valid for the
 * filter's life (unlike the env handed to a creation callback). */
struct AVS_FilterInfo {
  AVS_Clip* child; /* set only when the filter was made with store_child */
  AVS_VideoInfo vi;
  AVS_ScriptEnvironment* env;
  AVS_GetFrameFunc get_frame;
  AVS_GetParityFunc get_parity;
  AVS_GetAudioFunc get_audio;
  AVS_SetCacheHintsFunc set_cache_hints;
  AVS_FreeFilterFunc free_filter;
  const char* error; /* a lasting string set by get_frame to fail; cleared before each callback */
  void* user_data;
};

/* A registered script function's creation callback. args is an 'a' array owned by the host. */
typedef AVS_Value(AVSC_CC* AVS_ApplyFunc)(AVS_ScriptEnvironment* env, AVS_Value args,
                                          void* user_data);

/* The plug-in's entry; a host calls it once when it loads the module. */
typedef const char* AVSC_CC avisynth_c_plugin_init_fn(AVS_ScriptEnvironment* env);

/* The host functions the plug-in uses. */
typedef int AVSC_CC avs_check_version_fn(AVS_ScriptEnvironment* env, int version);
typedef const char* AVSC_CC avs_get_error_fn(AVS_ScriptEnvironment* env); /* not in 2.5 */
typedef int AVSC_CC avs_add_function_fn(AVS_ScriptEnvironment* env, const char* name,
                                        const char* params, AVS_ApplyFunc apply, void* user_data);
typedef const char* AVSC_CC avs_save_string_fn(AVS_ScriptEnvironment* env, const char* s,
                                               int length); /* -1: strlen */
typedef AVS_Value AVSC_CC avs_invoke_fn(AVS_ScriptEnvironment* env, const char* name,
                                        AVS_Value args, const char** arg_names);
typedef void AVSC_CC avs_copy_value_fn(AVS_Value* dest, AVS_Value src);
typedef void AVSC_CC avs_release_value_fn(AVS_Value value);
typedef AVS_Clip* AVSC_CC avs_take_clip_fn(AVS_Value value, AVS_ScriptEnvironment* env);
typedef void AVSC_CC avs_set_to_clip_fn(AVS_Value* value, AVS_Clip* clip);
typedef void AVSC_CC avs_release_clip_fn(AVS_Clip* clip);
typedef const AVS_VideoInfo* AVSC_CC avs_get_video_info_fn(AVS_Clip* clip);
typedef AVS_VideoFrame* AVSC_CC avs_get_frame_fn(AVS_Clip* clip, int n);
typedef const char* AVSC_CC avs_clip_get_error_fn(AVS_Clip* clip);
typedef AVS_Clip* AVSC_CC avs_new_c_filter_fn(AVS_ScriptEnvironment* env, AVS_FilterInfo** fi,
                                              AVS_Value child, int store_child);
typedef AVS_VideoFrame* AVSC_CC avs_new_video_frame_a_fn(AVS_ScriptEnvironment* env,
                                                         const AVS_VideoInfo* vi, int align);
typedef void AVSC_CC avs_release_video_frame_fn(AVS_VideoFrame* frame);
/* Frame access (exported from 2.6 on; 2.5 hosts had these inline in their header). */
typedef int AVSC_CC avs_get_pitch_p_fn(const AVS_VideoFrame* frame, int plane);
typedef int AVSC_CC avs_get_row_size_p_fn(const AVS_VideoFrame* frame, int plane);
typedef int AVSC_CC avs_get_height_p_fn(const AVS_VideoFrame* frame, int plane);
typedef const unsigned char* AVSC_CC avs_get_read_ptr_p_fn(const AVS_VideoFrame* frame, int plane);
typedef unsigned char* AVSC_CC avs_get_write_ptr_p_fn(const AVS_VideoFrame* frame, int plane);

/* Every avs_* function above with the bytes its arguments take on the 32-bit stack, which is the
 * N of the decorated name _avs_xxx@N some 32-bit Windows hosts export. X(name, stack_bytes). */
#define AVSC_HOST_FUNCTIONS(X)  \
  X(avs_check_version, 8)       \
  X(avs_get_error, 4)           \
  X(avs_add_function, 20)       \
  X(avs_save_string, 12)        \
  X(avs_invoke, 20)             \
  X(avs_copy_value, 12)         \
  X(avs_release_value, 8)       \
  X(avs_take_clip, 12)          \
  X(avs_set_to_clip, 8)         \
  X(avs_release_clip, 4)        \
  X(avs_get_video_info, 4)      \
  X(avs_get_frame, 8)           \
  X(avs_clip_get_error, 4)      \
  X(avs_new_c_filter, 20)       \
  X(avs_new_video_frame_a, 12)  \
  X(avs_release_video_frame, 4) \
  X(avs_get_pitch_p, 8)         \
  X(avs_get_row_size_p, 8)      \
  X(avs_get_height_p, 8)        \
  X(avs_get_read_ptr_p, 8)      \
  X(avs_get_write_ptr_p, 8)

#ifdef __cplusplus
}
#endif
