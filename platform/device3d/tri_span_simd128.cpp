// The span loops for WebAssembly SIMD: four pixels at a time, in the same
// integer arithmetic as the portable loops, so the bytes are the same.
// Positions are stepped in 32-bit lanes as the AVX2 loops do; a span whose
// steps do not fit them is left to the portable loop.
#include <cstdint>

#include "platform/device3d/tri_span.h"
#include "platform/device3d/tri_texel.h"
#include "platform/render/simd128_lerp.h"
#include "platform/render/simd128_target.h"

namespace kalv::tri {

#if KALV_HAVE_SIMD128
namespace {

using simd128::Channels16;
using simd128::Spread;

constexpr int kLanes = 4;

inline v128_t Rgb(v128_t v) { return wasm_v128_and(v, wasm_i32x4_splat(static_cast<int32_t>(kRgbMask))); }

// Whole texel coordinates of four pixels wrapped into 0..side-1, from the
// 32-bit positions p. A power-of-two side wraps by its mask, which only
// needs the low bits, so p may have wrapped around 2^32; another side adds
// the small offset p >> 16 to the wrapped start and folds it back once.
struct Axis {
  bool pow2;
  v128_t side, last, mask, start;  // last: side - 1
};
inline v128_t Whole(const Axis& a, v128_t p) {
  if (a.pow2) return wasm_v128_and(wasm_i32x4_add(a.start, wasm_u32x4_shr(p, 16)), a.mask);
  v128_t i = wasm_i32x4_add(a.start, wasm_i32x4_shr(p, 16));
  i = wasm_i32x4_sub(i, wasm_v128_and(wasm_i32x4_ge(i, a.side), a.side));
  return wasm_i32x4_add(i, wasm_v128_and(wasm_i32x4_lt(i, wasm_i32x4_splat(0)), a.side));
}
inline v128_t Next(const Axis& a, v128_t i) {
  return wasm_v128_andnot(wasm_i32x4_add(i, wasm_i32x4_splat(1)), wasm_i32x4_eq(i, a.last));
}

// Sets up one axis for n pixels, rounded up to whole groups of four.
bool MakeAxis(int side, int mask, int64_t base, int64_t p, int64_t d, int64_t n, Axis& a, int32_t& p0) {
  LaneAxis lanes;
  if (!MakeLaneAxis(side, mask, base, p, d, (n + kLanes - 1) / kLanes * kLanes, lanes)) return false;
  a.pow2 = lanes.pow2;
  a.start = wasm_i32x4_splat(lanes.start);
  a.mask = wasm_i32x4_splat(lanes.pow2 ? mask : 0);
  a.side = wasm_i32x4_splat(side);
  a.last = wasm_i32x4_splat(side - 1);
  p0 = lanes.p0;
  return true;
}

// The filter weights (f + 128) >> 8 of the fractions f, the low 16 bits of
// the positions p.
inline v128_t FractionWeights(v128_t p) {
  return wasm_u32x4_shr(wasm_i32x4_add(wasm_v128_and(p, wasm_i32x4_splat(0xFFFF)), wasm_i32x4_splat(128)), 8);
}

inline v128_t Gather(const int32_t* texels, v128_t at) {
  return wasm_i32x4_make(texels[wasm_i32x4_extract_lane(at, 0)], texels[wasm_i32x4_extract_lane(at, 1)],
                         texels[wasm_i32x4_extract_lane(at, 2)], texels[wasm_i32x4_extract_lane(at, 3)]);
}

// The two texels side by side at index i of pixels 0 1 (or 2 3) of `at`.
inline v128_t TwoPairs(const int32_t* texels, v128_t at, int first) {
  const int32_t i0 = wasm_i32x4_extract_lane(at, 0), i1 = wasm_i32x4_extract_lane(at, 1);
  const int32_t i2 = wasm_i32x4_extract_lane(at, 2), i3 = wasm_i32x4_extract_lane(at, 3);
  const int32_t a = first == 0 ? i0 : i2, b = first == 0 ? i1 : i3;
  return wasm_v128_load64_lane(texels + b, wasm_v128_load64_zero(texels + a), 1);
}

// The four texels around the sample points of four pixels.
struct Texels4 {
  v128_t t00, t01, t10, t11;
};

// Where a texel's right neighbour lies next to it and the row below one
// row of `width` further on (no column or row wraps): two 64-bit loads a
// pixel, split into the left and right texels.
inline Texels4 PairedTexels(const int32_t* texels, int width, v128_t at) {
  const int32_t* const below = texels + width;
  const v128_t top01 = TwoPairs(texels, at, 0), top23 = TwoPairs(texels, at, 2);
  const v128_t bottom01 = TwoPairs(below, at, 0), bottom23 = TwoPairs(below, at, 2);
  return Texels4{Rgb(wasm_i32x4_shuffle(top01, top23, 0, 2, 4, 6)), Rgb(wasm_i32x4_shuffle(top01, top23, 1, 3, 5, 7)),
                 Rgb(wasm_i32x4_shuffle(bottom01, bottom23, 0, 2, 4, 6)),
                 Rgb(wasm_i32x4_shuffle(bottom01, bottom23, 1, 3, 5, 7))};
}

template <unsigned kMode>
void Simd128Loop(Pixel* out, int64_t n, const SpanTexels& t, const SpanSteps& s, Pixel fog_colour) {
  constexpr bool kLinear = (kMode & kSpanLinear) != 0, kFog = (kMode & kSpanFog) != 0;
  constexpr bool kAdditive = (kMode & kSpanAdditive) != 0, kKeyed = (kMode & kSpanKeyed) != 0;
  Axis ax, ay;
  int32_t pu0 = 0, pv0 = 0;
  bool fits = MakeAxis(t.width, t.mask_x, s.base_u, s.pu, s.du, n, ax, pu0) &&
              MakeAxis(t.height, t.mask_y, s.base_v, s.pv, s.dv, n, ay, pv0);
  if (kFog) fits = fits && FogFitsLanes(s, n);
  if (!fits) {
    PortableSpan(kMode)(out, n, t, s, fog_colour);
    return;
  }
  const int32_t* const texels = reinterpret_cast<const int32_t*>(t.texels);
  const int width = t.width;
  const v128_t lane = wasm_i32x4_make(0, 1, 2, 3);
  const v128_t key = wasm_i32x4_splat(static_cast<int32_t>(t.key));
  const v128_t widths = wasm_i32x4_splat(width);
  const v128_t half = wasm_i32x4_splat(128);
  const Channels16 fog = simd128::Widen(wasm_i32x4_splat(static_cast<int32_t>(fog_colour)));
  // 32-bit steps wrap around 2^32 exactly as the low bits of the 64-bit
  // ones do; only the low bits matter where they may wrap.
  const uint32_t du = static_cast<uint32_t>(s.du), dv = static_cast<uint32_t>(s.dv);
  const uint32_t df = static_cast<uint32_t>(s.df);
  v128_t pu = wasm_i32x4_add(wasm_i32x4_splat(pu0), wasm_i32x4_mul(lane, wasm_i32x4_splat(static_cast<int32_t>(du))));
  v128_t pv = wasm_i32x4_add(wasm_i32x4_splat(pv0), wasm_i32x4_mul(lane, wasm_i32x4_splat(static_cast<int32_t>(dv))));
  v128_t pf = wasm_i32x4_add(wasm_i32x4_splat(static_cast<int32_t>(s.pf + 32768)),
                             wasm_i32x4_mul(lane, wasm_i32x4_splat(static_cast<int32_t>(df))));
  const v128_t du4 = wasm_i32x4_splat(static_cast<int32_t>(du * 4u));
  const v128_t dv4 = wasm_i32x4_splat(static_cast<int32_t>(dv * 4u));
  const v128_t df4 = wasm_i32x4_splat(static_cast<int32_t>(df * 4u));
  for (int64_t k = 0; k < n; k += kLanes) {
    const v128_t x0 = Whole(ax, pu), y0 = Whole(ay, pv);
    const v128_t at = wasm_i32x4_add(wasm_i32x4_mul(y0, widths), x0);
    v128_t transparent = wasm_i32x4_splat(0);
    v128_t shaded;
    if constexpr (kLinear) {
      const v128_t fx = FractionWeights(pu), fy = FractionWeights(pv);
      const v128_t wraps = wasm_v128_or(wasm_i32x4_eq(x0, ax.last), wasm_i32x4_eq(y0, ay.last));
      Texels4 q;
      if (!wasm_v128_any_true(wraps)) {
        q = PairedTexels(texels, width, at);
      } else {
        const v128_t x1 = Next(ax, x0), row1 = wasm_i32x4_mul(Next(ay, y0), widths);
        const v128_t row0 = wasm_i32x4_mul(y0, widths);
        q = Texels4{Rgb(Gather(texels, at)), Rgb(Gather(texels, wasm_i32x4_add(row0, x1))),
                    Rgb(Gather(texels, wasm_i32x4_add(row1, x0))), Rgb(Gather(texels, wasm_i32x4_add(row1, x1)))};
      }
      if constexpr (kKeyed) {
        // The nearest of the four decides; key neighbours count as it, so
        // the key never bleeds in as a fringe.
        const v128_t right = wasm_i32x4_ge(fx, half), lower = wasm_i32x4_ge(fy, half);
        const v128_t nearest = wasm_v128_bitselect(wasm_v128_bitselect(q.t11, q.t10, right),
                                                   wasm_v128_bitselect(q.t01, q.t00, right), lower);
        transparent = wasm_i32x4_eq(nearest, key);
        q.t00 = wasm_v128_bitselect(nearest, q.t00, wasm_i32x4_eq(q.t00, key));
        q.t01 = wasm_v128_bitselect(nearest, q.t01, wasm_i32x4_eq(q.t01, key));
        q.t10 = wasm_v128_bitselect(nearest, q.t10, wasm_i32x4_eq(q.t10, key));
        q.t11 = wasm_v128_bitselect(nearest, q.t11, wasm_i32x4_eq(q.t11, key));
      }
      const simd128::Weights16 wx = Spread(fx), wy = Spread(fy);
      const Channels16 left = simd128::Lerp(simd128::Widen(q.t00), simd128::Widen(q.t10), wy);
      const Channels16 right = simd128::Lerp(simd128::Widen(q.t01), simd128::Widen(q.t11), wy);
      Channels16 mixed = simd128::Lerp(left, right, wx);
      if constexpr (kFog) {
        const v128_t weight = wasm_i32x4_min(wasm_i32x4_max(wasm_i32x4_shr(pf, 16), wasm_i32x4_splat(0)),
                                             wasm_i32x4_splat(256));
        mixed = simd128::Lerp(fog, mixed, Spread(weight));
      }
      shaded = simd128::Narrow(mixed);
    } else {
      shaded = Rgb(Gather(texels, at));
      if constexpr (kKeyed) transparent = wasm_i32x4_eq(shaded, key);
      if constexpr (kFog) {
        const v128_t weight = wasm_i32x4_min(wasm_i32x4_max(wasm_i32x4_shr(pf, 16), wasm_i32x4_splat(0)),
                                             wasm_i32x4_splat(256));
        shaded = simd128::Narrow(simd128::Lerp(fog, simd128::Widen(shaded), Spread(weight)));
      }
    }
    Pixel* const o = out + k;
    const int64_t left = n - k;
    if (left >= kLanes) {
      if constexpr (kAdditive || kKeyed) {
        const v128_t dst = wasm_v128_load(o);
        if constexpr (kAdditive) shaded = Rgb(wasm_u8x16_add_sat(shaded, dst));
        if constexpr (kKeyed) shaded = wasm_v128_bitselect(dst, shaded, transparent);
      }
      wasm_v128_store(o, shaded);
    } else {
      alignas(16) Pixel lanes[kLanes];
      alignas(16) int32_t skip[kLanes];
      wasm_v128_store(skip, transparent);
      if constexpr (kAdditive) {
        wasm_v128_store(lanes, shaded);
        for (int64_t i = 0; i < left; ++i) lanes[i] = AddSaturated(lanes[i], o[i]);
      } else {
        wasm_v128_store(lanes, shaded);
      }
      for (int64_t i = 0; i < left; ++i) {
        if (skip[i] == 0) o[i] = lanes[i];
      }
    }
    pu = wasm_i32x4_add(pu, du4);
    pv = wasm_i32x4_add(pv, dv4);
    pf = wasm_i32x4_add(pf, df4);
  }
}


}  // namespace

SpanFn Simd128Span(unsigned mode) {
  static constexpr std::array<SpanFn, kSpanModes> table = SpanTable([](auto m) { return &Simd128Loop<decltype(m)::value>; });
  return table[mode % kSpanModes];
}

#else

SpanFn Simd128Span(unsigned) { return nullptr; }

#endif

}  // namespace kalv::tri
