// Marks for code compiled for processors with AVX2 next to the portable
// code. A function marked KALV_AVX2 carries its own target, so the rest of
// the program keeps the x86-64 baseline; it may only be called after the
// processor was asked (__builtin_cpu_supports("avx2")). KALV_HAVE_AVX2 is 0
// where the compiler cannot build such code, or where the build leaves the
// wide loops out (KALV_NO_WIDE_LOOPS).
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(KALV_NO_WIDE_LOOPS)
#define KALV_HAVE_AVX2 1
#include <immintrin.h>
#define KALV_AVX2 __attribute__((target("avx2")))
#define KALV_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define KALV_AVX2_LAMBDA __attribute__((target("avx2"), always_inline))
namespace kalv {
// Whether this processor runs AVX2, asked once.
inline bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
}  // namespace kalv
#else
#define KALV_HAVE_AVX2 0
#endif
