// Marks for code built with WebAssembly's 128-bit SIMD (clang's -msimd128).
// Unlike AVX2 on x86-64 there is nothing to ask at run time: a module built
// with SIMD only loads where the engine runs it, so the choice is made when
// building. KALV_HAVE_SIMD128 is 0 in every other build, and where the build
// leaves the wide loops out (KALV_NO_WIDE_LOOPS).
#pragma once

#if defined(__wasm_simd128__) && !defined(KALV_NO_WIDE_LOOPS)
#define KALV_HAVE_SIMD128 1
#include <wasm_simd128.h>
#else
#define KALV_HAVE_SIMD128 0
#endif
