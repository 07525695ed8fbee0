/*
 * Describes the binary boundary between a VapourSynth core and a plug-in: constants, plain
 * records, callback types and two tables of function pointers. Control starts at the entry point,
 * which receives VSPLUGINAPI, identifies the plug-in and registers its public functions. The core
 * later calls such a function with argument and result maps, and the function can create a filter
 * by handing over a frame callback, a free callback and an instance pointer. Those callbacks get
 * the instance pointer back together with VSAPI, through which they reach frames, nodes and maps.
 * The position of a member in either table is its meaning, so members must not be reordered.
 */
#pragma once
// Our declarations of the VapourSynth plug-in interface (API 4), written from the facts of its
// binary interface. A plug-in never links to the core: it gets the core's function tables at load
// time and through every callback, so what matters is the order of the slots, the layout of the
// plain records and the calling convention. src/host/vapoursynth_layout_checks.cpp pins them.
//
// Only what the plug-in and our stand-in core use is given a type; every other slot of the
// tables is declared as an untyped placeholder, so its position is kept without guessing at it.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows a __stdcall function pops its own arguments, so a pointer declared without the
// convention would leave the stack pointer wrong after the call. The other targets use the
// platform's default convention.
#define GLYPHREEL_VS_CC __stdcall
#else
#define GLYPHREEL_VS_CC
#endif

extern "C" {

// Opaque objects of the core, only ever handled through pointers.
struct VSCore;
struct VSPlugin;
struct VSNode;
struct VSFrame;
struct VSMap;
struct VSFrameContext;
struct VSFunction;

// Works out as 4 * 65536 + 0 = 0x40000.
constexpr int kVSApiVersion = (4 << 16) | 0;  // (major << 16) | minor

// These enums have int as their fixed underlying type, matching the plain int fields and
// parameters through which their values cross the interface.
enum VSColorFamily : int { cfUndefined = 0, cfGray = 1, cfRGB = 2, cfYUV = 3 };
enum VSSampleType : int { stInteger = 0, stFloat = 1 };
enum VSFilterMode : int {
  fmParallel = 0,
  fmParallelRequests = 1,
  fmUnordered = 2,
  fmFrameState = 3,
};
// A filter that needs input frames requests them on arInitial and collects them on
// arAllFramesReady; a source can return its frame on arInitial.
enum VSActivationReason : int { arError = -1, arInitial = 0, arAllFramesReady = 1 };
enum VSMapAppendMode : int { maReplace = 0, maAppend = 1 };
// Success is zero, so testing an error result for nonzero also catches codes not named here.
enum VSMapPropertyError : int { peSuccess = 0, peUnset = 1 };
enum VSDataTypeHint : int { dtUnknown = -1, dtBinary = 0, dtUtf8 = 1 };

// Format identifiers: (family << 28) | (sample type << 24) | (bits << 16) | (subW << 8) | subH.
constexpr uint32_t kVSFormatRGB24 = 0x20080000u;
// Gray is family 1 with 8-bit integer samples: (1 << 28) | (8 << 16) = 0x10080000. RGB24 differs
// in the family alone, 2 << 28; its 24 counts three planes of 8 bits.
constexpr uint32_t kVSFormatGray8 = 0x10080000u;

struct VSVideoFormat {
  int colorFamily;
  int sampleType;
  int bitsPerSample;
  int bytesPerSample;
  int subSamplingW;
  int subSamplingH;
  int numPlanes;
};

// The 28-byte format is followed by 4 bytes of padding where 64-bit integers align to 8, which
// puts fpsNum at 32.
struct VSVideoInfo {
  VSVideoFormat format;
  int64_t fpsNum;
  int64_t fpsDen;
  int width;
  int height;
  int numFrames;
};

// Left incomplete, since a pointer is all createVideoFilter needs to accept null with a count of
// 0.
struct VSFilterDependency;  // a source has none
// Declared ahead because the callback types take a pointer to the table while the table's first
// slot takes callback types.
struct VSAPI;

// Returns nothing: both results and an error message go back through `out`.
typedef void(GLYPHREEL_VS_CC* VSPublicFunction)(const VSMap* in, VSMap* out, void* userData,
                                                VSCore* core, const VSAPI* vsapi);
// Returns null while requested frames are still pending, or after reporting a failure with
// setFilterError.
typedef const VSFrame*(GLYPHREEL_VS_CC* VSFilterGetFrame)(int n, int activationReason,
                                                          void* instanceData, void** frameData,
                                                          VSFrameContext* frameCtx, VSCore* core,
                                                          const VSAPI* vsapi);
typedef void(GLYPHREEL_VS_CC* VSFilterFree)(void* instanceData, VSCore* core, const VSAPI* vsapi);

// A slot of a table whose function we neither call nor provide.
typedef void(GLYPHREEL_VS_CC* VSUnusedSlot)(void);

// Handed to the entry point; three slots.
struct VSPLUGINAPI {
  int(GLYPHREEL_VS_CC* getAPIVersion)(void);
  int(GLYPHREEL_VS_CC* configPlugin)(const char* identifier, const char* pluginNamespace,
                                     const char* name, int pluginVersion, int apiVersion, int flags,
                                     VSPlugin* plugin);
  // The core passes functionData back to argsFunc as its userData.
  int(GLYPHREEL_VS_CC* registerFunction)(const char* name, const char* args, const char* returnType,
                                         VSPublicFunction argsFunc, void* functionData,
                                         VSPlugin* plugin);
};

// The core finds the entry point by its exported name, VapourSynthPluginInit2.
typedef void(GLYPHREEL_VS_CC* VSPluginInit2)(VSPlugin* plugin, const VSPLUGINAPI* vspapi);

// The core's function table, handed to every callback. Slot numbers in the comments.
struct VSAPI {
  void(GLYPHREEL_VS_CC* createVideoFilter)(VSMap* out, const char* name, const VSVideoInfo* vi,
                                           VSFilterGetFrame getFrame, VSFilterFree free,
                                           int filterMode, const VSFilterDependency* dependencies,
                                           int numDeps, void* instanceData, VSCore* core);  // 0
  // A placeholder's name gives its first and last slot, so its length is last - first + 1, here 6
  // - 1 + 1 = 6. To give a slot inside such a run a type, split the run so that the slots after it
  // keep their numbers.
  VSUnusedSlot unused1_6[6];
  void(GLYPHREEL_VS_CC* freeNode)(VSNode* node);  // 7
  VSUnusedSlot unused8_9[2];
  const VSVideoInfo*(GLYPHREEL_VS_CC* getVideoInfo)(VSNode* node);  // 10
  VSUnusedSlot unused11;
  VSFrame*(GLYPHREEL_VS_CC* newVideoFrame)(const VSVideoFormat* format, int width, int height,
                                           const VSFrame* propSrc, VSCore* core);  // 12
  VSUnusedSlot unused13_15[3];
  void(GLYPHREEL_VS_CC* freeFrame)(const VSFrame* f);  // 16
  VSUnusedSlot unused17_18[2];
  const VSMap*(GLYPHREEL_VS_CC* getFramePropertiesRO)(const VSFrame* f);         // 19
  VSMap*(GLYPHREEL_VS_CC* getFramePropertiesRW)(VSFrame* f);                     // 20
  // The distance in bytes between row starts, which may exceed the bytes the pixels fill. Step
  // rows by this and not by the width.
  ptrdiff_t(GLYPHREEL_VS_CC* getStride)(const VSFrame* f, int plane);            // 21
  const uint8_t*(GLYPHREEL_VS_CC* getReadPtr)(const VSFrame* f, int plane);      // 22
  uint8_t*(GLYPHREEL_VS_CC* getWritePtr)(VSFrame* f, int plane);                 // 23
  const VSVideoFormat*(GLYPHREEL_VS_CC* getVideoFrameFormat)(const VSFrame* f);  // 24
  VSUnusedSlot unused25_26[2];
  int(GLYPHREEL_VS_CC* getFrameWidth)(const VSFrame* f, int plane);   // 27
  int(GLYPHREEL_VS_CC* getFrameHeight)(const VSFrame* f, int plane);  // 28
  VSUnusedSlot unused29;
  int(GLYPHREEL_VS_CC* getVideoFormatName)(const VSVideoFormat* format, char* buffer);  // 30
  VSUnusedSlot unused31;
  int(GLYPHREEL_VS_CC* queryVideoFormat)(VSVideoFormat* format, int colorFamily, int sampleType,
                                         int bitsPerSample, int subSamplingW, int subSamplingH,
                                         VSCore* core);  // 32
  VSUnusedSlot unused33_34[2];
  int(GLYPHREEL_VS_CC* getVideoFormatByID)(VSVideoFormat* format, uint32_t id,
                                           VSCore* core);  // 35
  // Waits for the frame, so it is meant for code outside a filter's frame callback; the two slots
  // below serve the callback.
  const VSFrame*(GLYPHREEL_VS_CC* getFrame)(int n, VSNode* node, char* errorMsg,
                                            int bufSize);  // 36
  VSUnusedSlot unused37;
  // Valid for frames already asked for with requestFrameFilter. The returned reference is released
  // with freeFrame.
  const VSFrame*(GLYPHREEL_VS_CC* getFrameFilter)(int n, VSNode* node,
                                                  VSFrameContext* frameCtx);                 // 38
  void(GLYPHREEL_VS_CC* requestFrameFilter)(int n, VSNode* node, VSFrameContext* frameCtx);  // 39
  VSUnusedSlot unused40_41[2];
  void(GLYPHREEL_VS_CC* setFilterError)(const char* errorMessage, VSFrameContext* frameCtx);  // 42
  VSUnusedSlot unused43_46[4];
  VSMap*(GLYPHREEL_VS_CC* createMap)(void);    // 47
  void(GLYPHREEL_VS_CC* freeMap)(VSMap* map);  // 48
  VSUnusedSlot unused49_50[2];
  void(GLYPHREEL_VS_CC* mapSetError)(VSMap* map, const char* errorMessage);  // 51
  const char*(GLYPHREEL_VS_CC* mapGetError)(const VSMap* map);               // 52
  VSUnusedSlot unused53_55[3];
  int(GLYPHREEL_VS_CC* mapNumElements)(const VSMap* map, const char* key);  // 56
  int(GLYPHREEL_VS_CC* mapGetType)(const VSMap* map, const char* key);      // 57
  VSUnusedSlot unused58;
  int64_t(GLYPHREEL_VS_CC* mapGetInt)(const VSMap* map, const char* key, int index,
                                      int* error);  // 59
  // Clamps a value outside the range of int, where a plain cast of mapGetInt's result could wrap.
  int(GLYPHREEL_VS_CC* mapGetIntSaturated)(const VSMap* map, const char* key, int index,
                                           int* error);  // 60
  VSUnusedSlot unused61;
  int(GLYPHREEL_VS_CC* mapSetInt)(VSMap* map, const char* key, int64_t i, int append);  // 62
  VSUnusedSlot unused63;
  double(GLYPHREEL_VS_CC* mapGetFloat)(const VSMap* map, const char* key, int index,
                                       int* error);  // 64
  VSUnusedSlot unused65_68[4];
  const char*(GLYPHREEL_VS_CC* mapGetData)(const VSMap* map, const char* key, int index,
                                           int* error);  // 69
  int(GLYPHREEL_VS_CC* mapGetDataSize)(const VSMap* map, const char* key, int index,
                                       int* error);  // 70
  VSUnusedSlot unused71;
  int(GLYPHREEL_VS_CC* mapSetData)(VSMap* map, const char* key, const char* data, int size,
                                   int type, int append);  // 72
  // Hands out a new reference, to be released with freeNode.
  VSNode*(GLYPHREEL_VS_CC* mapGetNode)(const VSMap* map, const char* key, int index,
                                       int* error);  // 73
  VSUnusedSlot unused74;
  // Takes over the caller's reference, so the caller must not free the node afterwards.
  // mapConsumeFrame does the same for a frame.
  int(GLYPHREEL_VS_CC* mapConsumeNode)(VSMap* map, const char* key, VSNode* node,
                                       int append);  // 75
  const VSFrame*(GLYPHREEL_VS_CC* mapGetFrame)(const VSMap* map, const char* key, int index,
                                               int* error);  // 76
  VSUnusedSlot unused77;
  int(GLYPHREEL_VS_CC* mapConsumeFrame)(VSMap* map, const char* key, const VSFrame* f,
                                        int append);  // 78
  VSUnusedSlot unused79_82[4];
  VSPlugin*(GLYPHREEL_VS_CC* getPluginByID)(const char* identifier, VSCore* core);  // 83
  VSPlugin*(GLYPHREEL_VS_CC* getPluginByNamespace)(const char* ns, VSCore* core);   // 84
  VSUnusedSlot unused85_95[11];
  // The result is a map the caller frees; a failed call is seen by asking mapGetError about it.
  VSMap*(GLYPHREEL_VS_CC* invoke)(VSPlugin* plugin, const char* name, const VSMap* args);  // 96
  VSCore*(GLYPHREEL_VS_CC* createCore)(int flags);                                         // 97
  void(GLYPHREEL_VS_CC* freeCore)(VSCore* core);                                           // 98
  VSUnusedSlot unused99_101[3];
  int(GLYPHREEL_VS_CC* getAPIVersion)(void);                                              // 102
  void(GLYPHREEL_VS_CC* logMessage)(int messageType, const char* message, VSCore* core);  // 103
};

}  // extern "C"
