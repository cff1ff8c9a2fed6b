// The exact samples that split a run into spans and the spans' fixed-point
// steps, four at a time with AVX2: the same operations in the same order as
// one at a time (no fused multiply-adds), so every value is the same to the
// bit.
#include "platform/device3d/tri_span.h"
#include "platform/render/avx2_target.h"

namespace kalv::tri {

#if KALV_HAVE_AVX2
namespace {

// |v| <= limit, false for NaN.
KALV_AVX2 inline __m256d AbsAtMost(__m256d v, double limit) {
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
  return _mm256_cmp_pd(magnitude, _mm256_set1_pd(limit), _CMP_LE_OQ);
}

KALV_AVX2 inline __m256d LoadFlags(const int64_t* in) { return _mm256_loadu_pd(reinterpret_cast<const double*>(in)); }

// floor(v) as an integer, for |v| < 2^51: adding 2^52 + 2^51 puts the whole
// number in the low bits of the sum.
KALV_AVX2 inline __m256i FloorToInt(__m256d v) {
  const __m256d magic = _mm256_set1_pd(6755399441055744.0);
  return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(_mm256_floor_pd(v), magic)), _mm256_castpd_si256(magic));
}

// floor(v + 0.5) as an integer: RoundToInt.
KALV_AVX2 inline __m256i RoundToInt(__m256d v) { return FloorToInt(_mm256_add_pd(v, _mm256_set1_pd(0.5))); }

KALV_AVX2 inline void Store(int64_t* to, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v); }

KALV_AVX2 inline void StoreFlags(__m256d flags, int64_t* out) {
  _mm256_storeu_pd(reinterpret_cast<double*>(out), flags);
}

template <bool kByScale, bool kFog>
KALV_AVX2 void Avx2EndsOf(const EndPlanes& p, const double* offsets, int count, SpanBatch& out) {
  const __m256d q0 = _mm256_set1_pd(p.q), uq0 = _mm256_set1_pd(p.uq), vq0 = _mm256_set1_pd(p.vq);
  const __m256d gqdx = _mm256_set1_pd(p.gqdx), gudx = _mm256_set1_pd(p.gudx), gvdx = _mm256_set1_pd(p.gvdx);
  const __m256d tw = _mm256_set1_pd(p.tw), th = _mm256_set1_pd(p.th);
  const __m256d one = _mm256_set1_pd(1.0), tiny = _mm256_set1_pd(1e-30);
  double last[4];
  for (int i = 0; i < count; i += 4) {
    // The last group reads the last offset again for its missing lanes.
    const double* at = offsets + i;
    if (count - i < 4) {
      for (int j = 0; j < 4; ++j) last[j] = offsets[i + j < count ? i + j : count - 1];
      at = last;
    }
    const __m256d kd = _mm256_loadu_pd(at);
    _mm256_storeu_pd(out.at + i, kd);
    const __m256d q = _mm256_add_pd(q0, _mm256_mul_pd(kd, gqdx));
    const __m256d uq = _mm256_add_pd(uq0, _mm256_mul_pd(kd, gudx));
    const __m256d vq = _mm256_add_pd(vq0, _mm256_mul_pd(kd, gvdx));
    // max(tiny, q) is q unless q < tiny, and q when q is NaN: std::max(q, tiny).
    const __m256d w = _mm256_div_pd(one, _mm256_max_pd(tiny, q));
    const __m256d u = _mm256_mul_pd(uq, w), vv = _mm256_mul_pd(vq, w);
    const __m256d tu = _mm256_mul_pd(u, tw), tv = _mm256_mul_pd(vv, th);
    __m256d linear = _mm256_castsi256_pd(_mm256_set1_epi64x(p.mag_linear ? -1 : 0));
    if constexpr (kByScale) {
      const __m256d gqdy = _mm256_set1_pd(p.gqdy), gudy = _mm256_set1_pd(p.gudy), gvdy = _mm256_set1_pd(p.gvdy);
      const __m256d dudx = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(gudx, _mm256_mul_pd(u, gqdx)), w), tw);
      const __m256d dvdx = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(gvdx, _mm256_mul_pd(vv, gqdx)), w), th);
      const __m256d dudy = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(gudy, _mm256_mul_pd(u, gqdy)), w), tw);
      const __m256d dvdy = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(gvdy, _mm256_mul_pd(vv, gqdy)), w), th);
      const __m256d across = _mm256_add_pd(_mm256_mul_pd(dudx, dudx), _mm256_mul_pd(dvdx, dvdx));
      const __m256d down = _mm256_add_pd(_mm256_mul_pd(dudy, dudy), _mm256_mul_pd(dvdy, dvdy));
      // max(down, across) is std::max(across, down), NaN included.
      const __m256d rho2 = _mm256_max_pd(down, across);
      const __m256d mag = _mm256_cmp_pd(rho2, one, _CMP_LE_OQ);
      const __m256d mag_linear = _mm256_castsi256_pd(_mm256_set1_epi64x(p.mag_linear ? -1 : 0));
      const __m256d min_linear = _mm256_castsi256_pd(_mm256_set1_epi64x(p.min_linear ? -1 : 0));
      linear = _mm256_blendv_pd(min_linear, mag_linear, mag);
    }
    __m256d ok = _mm256_and_pd(AbsAtMost(tu, 1e9), AbsAtMost(tv, 1e9));
    __m256d f = one;
    if constexpr (kFog) {
      const __m256d depth =
          _mm256_mul_pd(_mm256_add_pd(_mm256_set1_pd(p.eq), _mm256_mul_pd(kd, _mm256_set1_pd(p.gedx))), w);
      f = _mm256_div_pd(_mm256_sub_pd(_mm256_set1_pd(p.fog_end), depth), _mm256_set1_pd(p.fog_range));
      ok = _mm256_and_pd(ok, AbsAtMost(f, 1e6));
    }
    // Whole groups of four fit: kEndBatch is a multiple of four.
    _mm256_storeu_pd(out.tu + i, tu);
    _mm256_storeu_pd(out.tv + i, tv);
    _mm256_storeu_pd(out.f + i, f);
    StoreFlags(linear, out.linear + i);
    StoreFlags(ok, out.ok + i);
  }
  // Spans, four at a time: the lanes past the last span read copies of the
  // last sample and are never used.
  for (int i = count; i < count + kEndPad; ++i) {
    out.at[i] = out.at[count - 1];
    out.tu[i] = out.tu[count - 1];
    out.tv[i] = out.tv[count - 1];
    out.f[i] = out.f[count - 1];
    out.linear[i] = out.linear[count - 1];
    out.ok[i] = out.ok[count - 1];
  }
  const __m256d zero = _mm256_setzero_pd(), fixed = _mm256_set1_pd(65536.0), weight = _mm256_set1_pd(256.0);
  for (int i = 0; i + 1 < count; i += 4) {
    const __m256d lin_a = LoadFlags(out.linear + i), lin_b = LoadFlags(out.linear + i + 1);
    const __m256d ok = _mm256_and_pd(LoadFlags(out.ok + i), LoadFlags(out.ok + i + 1));
    const __m256d same =
        _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_castpd_si256(lin_a), _mm256_castpd_si256(lin_b)));
    StoreFlags(_mm256_andnot_pd(_mm256_and_pd(ok, same), _mm256_castsi256_pd(_mm256_set1_epi64x(-1))), out.exact + i);
    const __m256d steps = _mm256_sub_pd(_mm256_loadu_pd(out.at + i + 1), _mm256_loadu_pd(out.at + i));
    // Whole spans step by 1/16, which the division gives exactly.
    const __m256d whole = _mm256_set1_pd(kSpanPixels);
    const __m256d inv = _mm256_movemask_pd(_mm256_cmp_pd(steps, whole, _CMP_EQ_OQ)) == 0xF
                            ? _mm256_set1_pd(1.0 / kSpanPixels)
                            : _mm256_and_pd(_mm256_div_pd(one, steps), _mm256_cmp_pd(steps, zero, _CMP_GT_OQ));
    const __m256d half = _mm256_and_pd(_mm256_set1_pd(0.5), lin_a);  // bilinear weighs the texel centres
    const __m256d a_tu = _mm256_loadu_pd(out.tu + i), a_tv = _mm256_loadu_pd(out.tv + i);
    const __m256d b_tu = _mm256_loadu_pd(out.tu + i + 1), b_tv = _mm256_loadu_pd(out.tv + i + 1);
    const __m256d su = _mm256_sub_pd(a_tu, half), sv = _mm256_sub_pd(a_tv, half);
    const __m256d bu = _mm256_floor_pd(su), bv = _mm256_floor_pd(sv);
    Store(out.base_u + i, FloorToInt(bu));
    Store(out.base_v + i, FloorToInt(bv));
    Store(out.pu + i, RoundToInt(_mm256_mul_pd(_mm256_sub_pd(su, bu), fixed)));
    Store(out.pv + i, RoundToInt(_mm256_mul_pd(_mm256_sub_pd(sv, bv), fixed)));
    Store(out.du + i, RoundToInt(_mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(b_tu, a_tu), inv), fixed)));
    Store(out.dv + i, RoundToInt(_mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(b_tv, a_tv), inv), fixed)));
    __m256i pf = _mm256_setzero_si256(), df = _mm256_setzero_si256();
    if constexpr (kFog) {
      const __m256d a_f = _mm256_loadu_pd(out.f + i), b_f = _mm256_loadu_pd(out.f + i + 1);
      pf = RoundToInt(_mm256_mul_pd(_mm256_mul_pd(a_f, weight), fixed));
      df = RoundToInt(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(b_f, a_f), inv), weight), fixed));
    }
    Store(out.pf + i, pf);
    Store(out.df + i, df);
  }
}

static_assert(kEndBatch % 4 == 0 && kEndPad >= 4);

constexpr EndsFn kAvx2Ends[2][2] = {{&Avx2EndsOf<false, false>, &Avx2EndsOf<false, true>},
                                    {&Avx2EndsOf<true, false>, &Avx2EndsOf<true, true>}};

}  // namespace

EndsFn Avx2Ends(bool by_scale, bool fog) {
  return CpuHasAvx2() ? kAvx2Ends[by_scale][fog] : nullptr;
}

#else

EndsFn Avx2Ends(bool, bool) { return nullptr; }

#endif

}  // namespace kalv::tri
