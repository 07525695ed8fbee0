/*
 * Asks the processor for AVX2 once, in a thread-safe static initialiser; builds without the
 * kernels answer false.
 */
#include "clip/cpu_features.h"

namespace glyphreel {

bool CpuHasAvx2() {
#if GLYPHREEL_HAVE_AVX2_KERNELS
  static const bool has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has_avx2;
#else
  return false;
#endif
}

}  // namespace glyphreel
