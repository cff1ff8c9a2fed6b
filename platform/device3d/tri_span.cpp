// The portable span loops, and the choice between them and the wide ones.
#include "platform/device3d/tri_span.h"

#include <algorithm>
#include <cstdint>

#include "platform/device3d/tri_texel.h"
#include "platform/render/raster_math.h"

namespace kalv::tri {
namespace {

// The mode bits are template constants, so each of the sixteen instances holds just the steps it
// needs. The AVX2 loop hands over spans whose steps do not fit its 32-bit lanes, so a change of
// rounding here must be made there too, or the bytes differ.
template <unsigned kMode>
void PortableLoop(Pixel* out, int64_t n, const SpanTexels& t, const SpanSteps& s, Pixel fog_colour) {
  constexpr bool kLinear = (kMode & kSpanLinear) != 0, kFog = (kMode & kSpanFog) != 0;
  constexpr bool kAdditive = (kMode & kSpanAdditive) != 0, kKeyed = (kMode & kSpanKeyed) != 0;
  // Locals, not members: the stores into `out` could otherwise alias them.
  const Pixel* const texels = t.texels;
  const int w = t.width, h = t.height, mask_x = t.mask_x, mask_y = t.mask_y;
  const Pixel key = t.key;
  const int64_t base_u = s.base_u, base_v = s.base_v, du = s.du, dv = s.dv, df = s.df;
  int64_t pu = s.pu, pv = s.pv, pf = s.pf;
  for (int64_t k = 0; k < n; ++k, pu += du, pv += dv, pf += df) {
    // The shift rounds down, also below zero: pu = -1 gives whole texel base_u - 1 with fraction
    // 0xFFFF, which the filter weights below rely on.
    const int x0 = WrapWhole(base_u + (pu >> 16), w, mask_x);
    const int y0 = WrapWhole(base_v + (pv >> 16), h, mask_y);
    Pixel texel;
    if constexpr (kLinear) {
      // Rounded weights run from 0 to 256 inclusive: fraction 0x8000 gives 128, and 0xFF80 or more
      // gives 256.
      const uint32_t fx = static_cast<uint32_t>(((pu & 0xFFFF) + 128) >> 8);
      const uint32_t fy = static_cast<uint32_t>(((pv & 0xFFFF) + 128) >> 8);
      const int x1 = x0 + 1 == w ? 0 : x0 + 1;
      const int y1 = y0 + 1 == h ? 0 : y0 + 1;
      const Pixel* r0 = texels + static_cast<int64_t>(y0) * w;
      const Pixel* r1 = texels + static_cast<int64_t>(y1) * w;
      Pixel t00 = r0[x0] & kRgbMask, t01 = r0[x1] & kRgbMask;
      Pixel t10 = r1[x0] & kRgbMask, t11 = r1[x1] & kRgbMask;
      if constexpr (kKeyed) {
        // The nearest of the four decides; key neighbours count as it, so
        // the key never bleeds in as a fringe.
        const Pixel nearest = fy >= 128 ? (fx >= 128 ? t11 : t10) : (fx >= 128 ? t01 : t00);
        // Skipping is safe for the stepping, since the loop header still advances pu, pv and pf.
        if (nearest == key) continue;
        if (t00 == key) t00 = nearest;
        if (t01 == key) t01 = nearest;
        if (t10 == key) t10 = nearest;
        if (t11 == key) t11 = nearest;
      }
      texel = BilinearMix(t00, t01, t10, t11, fx, fy);
    } else {
      texel = texels[static_cast<int64_t>(y0) * w + x0] & kRgbMask;
      if (kKeyed && texel == key) continue;
    }
    if constexpr (kFog) {
      // The stepped fog level may leave 0..256, so it is rounded and clamped per pixel, before the
      // cast to unsigned: pf = 98304 (1.5) gives 2.
      const int64_t weight = std::clamp<int64_t>((pf + 32768) >> 16, 0, 256);
      texel = raster::Lerp(fog_colour, texel, static_cast<uint32_t>(weight));
    }
    if constexpr (kAdditive) {
      out[k] = AddSaturated(texel, out[k]);
    } else {
      out[k] = texel;
    }
  }
}


}  // namespace

// The modulo keeps the index inside the table: mode 17 picks loop 1.
SpanFn PortableSpan(unsigned mode) {
  static constexpr std::array<SpanFn, kSpanModes> table = SpanTable([](auto m) { return &PortableLoop<decltype(m)::value>; });
  return table[mode % kSpanModes];
}

// The wide getters return null where they cannot run, so the portable loop comes last and the
// result is never null.
SpanFn PickSpan(unsigned mode, bool widest) {
  if (widest) {
    if (const SpanFn f = Avx2Span(mode)) return f;
    if (const SpanFn f = Simd128Span(mode)) return f;
  }
  return PortableSpan(mode);
}

}  // namespace kalv::tri
