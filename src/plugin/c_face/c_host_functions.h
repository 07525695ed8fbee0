#pragma once
// The host's avs_* functions, found at run time in the process the C face was loaded into: the
// plug-in is never linked to a host library, so any host of the family (and ours) can load it.
#include "host/avisynth_c.h"

namespace glyphreel {

struct CHostFunctions {
#define GLYPHREEL_C_HOST_POINTER(name, stack_bytes) name##_fn* name = nullptr;
  AVSC_HOST_FUNCTIONS(GLYPHREEL_C_HOST_POINTER)
#undef GLYPHREEL_C_HOST_POINTER

  // The first function the face needs that the host lacks, or nullptr when it has them all
  // (avs_get_error is optional: 2.5 hosts have none).
  const char* FirstMissing() const;
};

// Looked up once, on first use: in the host library (Linux: a loaded libavisynth.so.N or any
// loaded library named libavisynth; Windows: the loaded avisynth.dll, plain names before the
// 32-bit decorated ones), and else in the main program's own exports, where a host built into
// the program provides them.
const CHostFunctions& FindCHostFunctions();

}  // namespace glyphreel
