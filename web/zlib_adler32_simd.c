/* The Adler-32 sums of the browser's zlib with WebAssembly SIMD, 16 bytes a step: every chunk a
 * movie's frames are inflated from is checked with them, and zlib's own loop, a byte a step, took
 * the engine a tenth of the time a frame takes to draw. web/zlib.cmake builds zlib's adler32.c
 * beside this with its two sums renamed zlib_scalar_adler32 and zlib_scalar_adler32_z, which this
 * file leaves the last bytes to (fewer than 16, or all of a short run); the combining functions
 * stay zlib's. The sums are zlib's to the bit. */
#include <stddef.h>
#include <stdint.h>
#include <wasm_simd128.h>

#include "zlib.h"

uLong zlib_scalar_adler32_z(uLong adler, const Bytef* buf, z_size_t len);

#define BASE 65521u /* the largest prime below 65536 */
/* zlib's bound on the bytes summed before both sums are reduced: their 32-bit lanes, and the
 * whole sums in 64 bits, stay far from overflowing within it. */
#define NMAX 5552

static uint64_t LaneSum(v128_t v) {
  return (uint64_t)wasm_u32x4_extract_lane(v, 0) + wasm_u32x4_extract_lane(v, 1) +
         wasm_u32x4_extract_lane(v, 2) + wasm_u32x4_extract_lane(v, 3);
}

/* Over n bytes x_1 .. x_n the first sum grows by the bytes' total and the second by n times the
 * first sum before them plus each x_j times (n - j + 1). In steps of 16 bytes, the step's own
 * bytes weigh 16 down to 1, and each earlier step's bytes weigh 16 more for every step after it:
 * `earlier` adds up, step by step, the totals of the steps before. */
uLong ZEXPORT adler32_z(uLong adler, const Bytef* buf, z_size_t len) {
  if (buf == Z_NULL || len < 64) return zlib_scalar_adler32_z(adler, buf, len);
  uint64_t sum1 = adler & 0xffff;
  uint64_t sum2 = adler >> 16 & 0xffff;
  const v128_t weights_low = wasm_i16x8_const(16, 15, 14, 13, 12, 11, 10, 9);
  const v128_t weights_high = wasm_i16x8_const(8, 7, 6, 5, 4, 3, 2, 1);
  while (len >= 16) {
    const size_t n = (len < NMAX ? len : NMAX) / 16 * 16;
    v128_t totals = wasm_i32x4_splat(0);
    v128_t earlier = wasm_i32x4_splat(0);
    v128_t weighted = wasm_i32x4_splat(0);
    for (const Bytef* const end = buf + n; buf != end; buf += 16) {
      const v128_t bytes = wasm_v128_load(buf);
      earlier = wasm_i32x4_add(earlier, totals);
      totals = wasm_i32x4_add(
          totals, wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(bytes)));
      weighted = wasm_i32x4_add(
          weighted,
          wasm_i32x4_add(wasm_i32x4_dot_i16x8(wasm_u16x8_extend_low_u8x16(bytes), weights_low),
                         wasm_i32x4_dot_i16x8(wasm_u16x8_extend_high_u8x16(bytes), weights_high)));
    }
    sum2 = (sum2 + n * sum1 + 16 * LaneSum(earlier) + LaneSum(weighted)) % BASE;
    sum1 = (sum1 + LaneSum(totals)) % BASE;
    len -= n;
  }
  return zlib_scalar_adler32_z((uLong)(sum1 | sum2 << 16), buf, len);
}

uLong ZEXPORT adler32(uLong adler, const Bytef* buf, uInt len) {
  return adler32_z(adler, buf, len);
}
