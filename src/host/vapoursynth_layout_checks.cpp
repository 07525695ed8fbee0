// Compile-time proof that our declarations of the VapourSynth interface lay its records and
// tables out as the core does on the 64-bit targets that load this face (Linux x86-64, Win64).
// A failing assertion here means a real core would misread the plug-in or hand it the wrong
// function.
#include <cstddef>

#include "host/vapoursynth.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

namespace {
// Serves as the size of a function pointer too, which equals that of a data pointer on these
// targets.
constexpr std::size_t P = sizeof(void*);

// Byte offset of function pointer number `slot` from the start of a table.
constexpr std::size_t Slot(std::size_t slot) { return slot * P; }
}  // namespace

// Records are checked by byte offset and tables by slot number. The assertions run when the class
// is defined, so no object is needed. They pin position and size only: a wrong parameter list in a
// slot would still pass and has to be checked by eye.
struct VapourSynthLayoutChecks {
  static_assert(sizeof(VSVideoFormat) == 28, "seven ints");
  static_assert(offsetof(VSVideoFormat, colorFamily) == 0, "");
  static_assert(offsetof(VSVideoFormat, bytesPerSample) == 12, "");
  static_assert(offsetof(VSVideoFormat, numPlanes) == 24, "");

#if defined(__x86_64__) || defined(_WIN64)
  // The figures inside this guard rely on 64-bit integers aligning to 8. On i386 Linux they align
  // to 4, and fpsNum would follow the 28-byte format directly, at 28.
  static_assert(offsetof(VSVideoInfo, format) == 0, "");
  // The format ends at 28, and the next multiple of 8 is 32.
  static_assert(offsetof(VSVideoInfo, fpsNum) == 32, "");
  static_assert(offsetof(VSVideoInfo, fpsDen) == 40, "");
  static_assert(offsetof(VSVideoInfo, width) == 48, "");
  static_assert(offsetof(VSVideoInfo, height) == 52, "");
  static_assert(offsetof(VSVideoInfo, numFrames) == 56, "");
  // numFrames ends at 56 + 4 = 60; the size rounds up to 64 so that the 64-bit fields stay aligned
  // in an array.
  static_assert(sizeof(VSVideoInfo) == 64, "");
#endif

  static_assert(sizeof(VSPLUGINAPI) == 3 * P, "");
  static_assert(offsetof(VSPLUGINAPI, getAPIVersion) == Slot(0), "");
  static_assert(offsetof(VSPLUGINAPI, configPlugin) == Slot(1), "");
  static_assert(offsetof(VSPLUGINAPI, registerFunction) == Slot(2), "");

  static_assert(offsetof(VSAPI, createVideoFilter) == Slot(0), "");
  // Also proves the length of the placeholder run before it: slot 0 plus six unused slots puts
  // freeNode at 7 * 8 = 56 bytes on a 64-bit target.
  static_assert(offsetof(VSAPI, freeNode) == Slot(7), "");
  static_assert(offsetof(VSAPI, getVideoInfo) == Slot(10), "");
  static_assert(offsetof(VSAPI, newVideoFrame) == Slot(12), "");
  static_assert(offsetof(VSAPI, freeFrame) == Slot(16), "");
  static_assert(offsetof(VSAPI, getFramePropertiesRO) == Slot(19), "");
  static_assert(offsetof(VSAPI, getFramePropertiesRW) == Slot(20), "");
  static_assert(offsetof(VSAPI, getStride) == Slot(21), "");
  // Swapping this slot with getWritePtr would move no other slot and leave the table's size
  // unchanged, so neighbours need their own assertions.
  static_assert(offsetof(VSAPI, getReadPtr) == Slot(22), "");
  static_assert(offsetof(VSAPI, getWritePtr) == Slot(23), "");
  static_assert(offsetof(VSAPI, getVideoFrameFormat) == Slot(24), "");
  static_assert(offsetof(VSAPI, getFrameWidth) == Slot(27), "");
  static_assert(offsetof(VSAPI, getFrameHeight) == Slot(28), "");
  static_assert(offsetof(VSAPI, getVideoFormatName) == Slot(30), "");
  static_assert(offsetof(VSAPI, queryVideoFormat) == Slot(32), "");
  static_assert(offsetof(VSAPI, getVideoFormatByID) == Slot(35), "");
  static_assert(offsetof(VSAPI, getFrame) == Slot(36), "");
  static_assert(offsetof(VSAPI, getFrameFilter) == Slot(38), "");
  static_assert(offsetof(VSAPI, requestFrameFilter) == Slot(39), "");
  static_assert(offsetof(VSAPI, setFilterError) == Slot(42), "");
  // A placeholder run of the wrong length shifts everything behind it. With three entries in
  // unused43_46, createMap would land in slot 46 and the later checks would fail too, so look at
  // the first failure.
  static_assert(offsetof(VSAPI, createMap) == Slot(47), "");
  static_assert(offsetof(VSAPI, freeMap) == Slot(48), "");
  static_assert(offsetof(VSAPI, mapSetError) == Slot(51), "");
  static_assert(offsetof(VSAPI, mapGetError) == Slot(52), "");
  static_assert(offsetof(VSAPI, mapNumElements) == Slot(56), "");
  static_assert(offsetof(VSAPI, mapGetType) == Slot(57), "");
  static_assert(offsetof(VSAPI, mapGetInt) == Slot(59), "");
  static_assert(offsetof(VSAPI, mapGetIntSaturated) == Slot(60), "");
  static_assert(offsetof(VSAPI, mapSetInt) == Slot(62), "");
  static_assert(offsetof(VSAPI, mapGetFloat) == Slot(64), "");
  static_assert(offsetof(VSAPI, mapGetData) == Slot(69), "");
  static_assert(offsetof(VSAPI, mapGetDataSize) == Slot(70), "");
  static_assert(offsetof(VSAPI, mapSetData) == Slot(72), "");
  static_assert(offsetof(VSAPI, mapGetNode) == Slot(73), "");
  static_assert(offsetof(VSAPI, mapConsumeNode) == Slot(75), "");
  static_assert(offsetof(VSAPI, mapGetFrame) == Slot(76), "");
  static_assert(offsetof(VSAPI, mapConsumeFrame) == Slot(78), "");
  static_assert(offsetof(VSAPI, getPluginByID) == Slot(83), "");
  static_assert(offsetof(VSAPI, getPluginByNamespace) == Slot(84), "");
  static_assert(offsetof(VSAPI, invoke) == Slot(96), "");
  static_assert(offsetof(VSAPI, createCore) == Slot(97), "");
  static_assert(offsetof(VSAPI, freeCore) == Slot(98), "");
  // The same name sits in slot 0 of VSPLUGINAPI; the two tables are separate and their numbers
  // unrelated.
  static_assert(offsetof(VSAPI, getAPIVersion) == Slot(102), "");
  static_assert(offsetof(VSAPI, logMessage) == Slot(103), "");
  // Slots run from 0 to 103, hence 104 of them, 832 bytes with 8-byte pointers. A slot appended to
  // the table must raise this figure.
  static_assert(sizeof(VSAPI) == Slot(104), "nothing after the last slot we know");
};
