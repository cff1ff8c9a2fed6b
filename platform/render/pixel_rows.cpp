// The row loops of pixel_rows.h. Four (SSE2, WebAssembly SIMD) or eight
// (AVX2) texels a step: a step of only key texels writes nothing, a step
// without any writes without reading the destination, the rest select per
// texel.
#include "platform/render/pixel_rows.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && !defined(KALV_NO_WIDE_LOOPS)
#include <immintrin.h>
#define KALV_ROWS_X86 1
#endif

#include "platform/render/simd128_target.h"

namespace kalv {
namespace {

constexpr Pixel kRgb = 0x00FFFFFFu;

// The tail (or the whole row without vector loops).
template <bool kReversed>
void ScalarRow(Pixel* out, const Pixel* in, int i, int n, bool has_key, Pixel key) {
  // Starts at the i where a vector loop stopped, so 0 means the whole row. The key must arrive
  // with its top byte already cleared, since t has none to match it.
  for (; i < n; ++i) {
    const Pixel t = (kReversed ? in[-i] : in[i]) & kRgb;
    if (!has_key || t != key) out[i] = t;
  }
}

#ifdef KALV_ROWS_X86
// Returns how many texels it has dealt with, skipped keys included: the largest multiple of 4 not
// above n. The remaining 0 to 3 are left to the caller, so nothing is read or written past the
// row.
template <bool kReversed>
int Sse2Row(Pixel* out, const Pixel* in, int n, bool has_key, Pixel key) {
  const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRgb));
  const __m128i kv = _mm_set1_epi32(static_cast<int>(key));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i t;
    if (kReversed) {
      // in[-i - 3] .. in[-i], turned round into in[-i] .. in[-i - 3].
      t = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in - i - 3)), 0x1B);
    } else {
      t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    }
    // Cleared before the compare, so that a texel with a non-zero top byte still matches the key.
    t = _mm_and_si128(t, rgb);
    __m128i* o = reinterpret_cast<__m128i*>(out + i);
    if (has_key) {
      const __m128i is_key = _mm_cmpeq_epi32(t, kv);
      const int keys = _mm_movemask_epi8(is_key);
      // The mask has four bits a texel, so 0xFFFF means all four are key.
      if (keys == 0xFFFF) continue;
      // SSE2 has no blend instruction: key lanes take the destination's own pixels, the others the
      // texels.
      if (keys != 0) t = _mm_or_si128(_mm_and_si128(is_key, _mm_loadu_si128(o)), _mm_andnot_si128(is_key, t));
    }
    _mm_storeu_si128(o, t);
  }
  return i;
}

template <bool kReversed>
[[gnu::target("avx2")]] int Avx2Row(Pixel* out, const Pixel* in, int n, bool has_key, Pixel key) {
  const __m256i rgb = _mm256_set1_epi32(static_cast<int>(kRgb));
  const __m256i kv = _mm256_set1_epi32(static_cast<int>(key));
  // The arguments run from the highest lane down, so lane 0 gets index 7 and the eight texels come
  // out reversed. The permute crosses the 128-bit halves, which a plain 32-bit shuffle cannot.
  const __m256i turn = _mm256_set_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i t;
    if (kReversed) {
      t = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in - i - 7)), turn);
    } else {
      t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    }
    t = _mm256_and_si256(t, rgb);
    __m256i* o = reinterpret_cast<__m256i*>(out + i);
    if (has_key) {
      const __m256i is_key = _mm256_cmpeq_epi32(t, kv);
      const int keys = _mm256_movemask_epi8(is_key);
      // Eight texels fill all 32 mask bits, which read as an int is -1.
      if (keys == -1) continue;
      // The blend takes its second operand where the mask is set, so key texels keep what the
      // destination holds.
      if (keys != 0) t = _mm256_blendv_epi8(t, _mm256_loadu_si256(o), is_key);
    }
    _mm256_storeu_si256(o, t);
  }
  return i;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

#if KALV_HAVE_SIMD128
template <bool kReversed>
int Simd128Row(Pixel* out, const Pixel* in, int n, bool has_key, Pixel key) {
  const v128_t rgb = wasm_i32x4_splat(static_cast<int32_t>(kRgb));
  const v128_t kv = wasm_i32x4_splat(static_cast<int32_t>(key));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    v128_t t;
    if (kReversed) {
      const v128_t back = wasm_v128_load(in - i - 3);
      t = wasm_i32x4_shuffle(back, back, 3, 2, 1, 0);
    } else {
      t = wasm_v128_load(in + i);
    }
    t = wasm_v128_and(t, rgb);
    if (has_key) {
      const v128_t is_key = wasm_i32x4_eq(t, kv);
      if (wasm_i32x4_all_true(is_key)) continue;
      // Bits set in is_key come from the first operand, the destination.
      if (wasm_v128_any_true(is_key)) t = wasm_v128_bitselect(wasm_v128_load(out + i), t, is_key);
    }
    wasm_v128_store(out + i, t);
  }
  return i;
}
#endif

// Chains the loops from widest to narrowest, each going on where the last stopped. With kAvx2 and
// n = 23, AVX2 does 16 texels, SSE2 the next 4 and the scalar loop the last 3.
template <bool kReversed>
void Row(RowLoop loop, Pixel* out, const Pixel* in, int n, bool has_key, Pixel key) {
  // The loops compare against texels without a top byte, so a key that kept its own would never
  // match.
  key &= kRgb;
  int i = 0;
#if KALV_HAVE_SIMD128
  if (loop == RowLoop::kSimd128) i = Simd128Row<kReversed>(out, in, n, has_key, key);
#endif
#ifdef KALV_ROWS_X86
  if (loop == RowLoop::kAvx2) {
    i = Avx2Row<kReversed>(out, in, n, has_key, key);
    loop = RowLoop::kSse2;  // the rest, four at a time
  }
  if (loop == RowLoop::kSse2) {
    const int done = i;
    // Sse2Row counts from 0, so both pointers move past the finished texels; a reversed source
    // moves backwards. Its count is then added to done, giving ScalarRow an index from the row's
    // start.
    i = done + Sse2Row<kReversed>(out + done, kReversed ? in - done : in + done, n - done, has_key, key);
  }
#endif
  ScalarRow<kReversed>(out, in, i, n, has_key, key);
}

RowLoop Best() {
#ifdef KALV_ROWS_X86
  // SSE2 needs no check at run time, because this branch is compiled only where the compiler
  // already targets it.
  return HasAvx2() ? RowLoop::kAvx2 : RowLoop::kSse2;
#elif KALV_HAVE_SIMD128
  return RowLoop::kSimd128;
#else
  return RowLoop::kScalar;
#endif
}

}  // namespace

void CopyTexelRow(Pixel* out, const Pixel* in, int n, bool has_key, Pixel key) {
  Row<false>(Best(), out, in, n, has_key, key);
}

void CopyTexelRowReversed(Pixel* out, const Pixel* in, int n, bool has_key, Pixel key) {
  Row<true>(Best(), out, in, n, has_key, key);
}

bool RowLoopAvailable(RowLoop loop) {
#ifdef KALV_ROWS_X86
  return loop == RowLoop::kScalar || loop == RowLoop::kSse2 || (loop == RowLoop::kAvx2 && HasAvx2());
#elif KALV_HAVE_SIMD128
  return loop == RowLoop::kScalar || loop == RowLoop::kSimd128;
#else
  return loop == RowLoop::kScalar;
#endif
}

void CopyTexelRowWith(RowLoop loop, bool reversed, Pixel* out, const Pixel* in, int n, bool has_key, Pixel key) {
  // An unavailable loop leaves the destination untouched and reports nothing, so callers should
  // ask RowLoopAvailable first.
  if (!RowLoopAvailable(loop)) return;
  if (reversed) {
    Row<true>(loop, out, in, n, has_key, key);
  } else {
    Row<false>(loop, out, in, n, has_key, key);
  }
}

}  // namespace kalv
