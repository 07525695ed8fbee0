#pragma once
// What the processor we run on can do, for the renderer's vector kernels.

namespace glyphreel {

// True where the AVX2 kernels may run: an x86 processor with AVX2, reached by a compiler that
// can build those kernels. Asked once; the answer never changes.
bool CpuHasAvx2();

}  // namespace glyphreel

// Kernels that use AVX2 are compiled with this attribute and called only when CpuHasAvx2().
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define GLYPHREEL_HAVE_AVX2_KERNELS 1
#define GLYPHREEL_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define GLYPHREEL_HAVE_AVX2_KERNELS 0
#endif

// WebAssembly's 128-bit SIMD, where the module is built for it (-msimd128): every engine that
// loads such a module runs it, so there is nothing to ask at run time.
#if defined(__wasm_simd128__)
#define GLYPHREEL_HAVE_WASM_SIMD_KERNELS 1
#else
#define GLYPHREEL_HAVE_WASM_SIMD_KERNELS 0
#endif
