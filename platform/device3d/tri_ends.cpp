// The exact samples that split a run into spans and the spans' fixed-point
// steps, one at a time; and the choice between these and the AVX2 version.
#include <algorithm>
#include <cmath>

#include "platform/device3d/tri_span.h"
#include "platform/device3d/tri_texel.h"

namespace kalv::tri {
namespace {

constexpr double kFixedLimit = 1e9;  // largest texel position stepped in 16.16
constexpr double kFixed = 65536.0;   // 16 fraction bits while stepping

// Works in two passes: the first fills one exact sample per offset, the second turns each
// neighbouring pair into a span, so count samples give count - 1 spans.
template <bool kByScale, bool kFog>
void PortableEndsOf(const EndPlanes& p, const double* offsets, int count, SpanBatch& out) {
  for (int i = 0; i < count; ++i) {
    const double kd = offsets[i];
    const double q = p.q + kd * p.gqdx, uq = p.uq + kd * p.gudx, vq = p.vq + kd * p.gvdx;
    // The floor keeps the division finite when q reaches zero or below; a NaN q passes through and
    // fails the range tests further down.
    const double w = 1.0 / std::max(q, 1e-30);
    const double u = uq * w, vv = vq * w;
    const double tu = u * p.tw, tv = vv * p.th;
    out.tu[i] = tu;
    out.tv[i] = tv;
    bool linear = p.mag_linear;
    if constexpr (kByScale) {
      // Texels per pixel from the derivatives of u = (u/w) / (1/w).
      const double dudx = (p.gudx - u * p.gqdx) * w * p.tw, dvdx = (p.gvdx - vv * p.gqdx) * w * p.th;
      const double dudy = (p.gudy - u * p.gqdy) * w * p.tw, dvdy = (p.gvdy - vv * p.gqdy) * w * p.th;
      // Squared lengths are compared, so the test against 1 needs no square root; the steeper
      // screen direction decides.
      const double rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
      linear = rho2 <= 1.0 ? p.mag_linear : p.min_linear;
    }
    out.linear[i] = linear ? -1 : 0;
    // Written as <= so that a NaN position also counts as out of range.
    bool ok = std::fabs(tu) <= kFixedLimit && std::fabs(tv) <= kFixedLimit;
    double f = 1;
    if constexpr (kFog) {
      // ShadeRun handles a zero fog range itself before asking for samples, so this divisor is
      // nonzero there.
      f = (p.fog_end - (p.eq + kd * p.gedx) * w) / p.fog_range;
      ok = ok && std::fabs(f) <= 1e6;
    }
    out.f[i] = f;
    out.ok[i] = ok ? -1 : 0;
  }
  for (int i = 0; i + 1 < count; ++i) {
    const bool linear = out.linear[i] != 0;
    // For an exact span the step fields below keep stale values, so callers must test this flag
    // first.
    out.exact[i] = out.ok[i] == 0 || out.ok[i + 1] == 0 || out.linear[i] != out.linear[i + 1] ? -1 : 0;
    if (out.exact[i]) continue;
    const double steps = offsets[i + 1] - offsets[i];
    // A run ending in a single-pixel span has both samples at one offset; zero steps then hold it
    // still.
    const double inv = steps > 0 ? 1.0 / steps : 0.0;
    const double half = linear ? 0.5 : 0.0;  // bilinear weighs the texel centres around the point
    const double a_tu = out.tu[i], a_tv = out.tv[i], b_tu = out.tu[i + 1], b_tv = out.tv[i + 1];
    // With bilinear, tu 10.75 gives base 10 and pu 16384; reaching 18.75 after 16 pixels gives du
    // 32768.
    const double bu = FloorOf(a_tu - half), bv = FloorOf(a_tv - half);
    out.base_u[i] = static_cast<int64_t>(bu);
    out.base_v[i] = static_cast<int64_t>(bv);
    out.pu[i] = RoundToInt((a_tu - half - bu) * kFixed);
    out.pv[i] = RoundToInt((a_tv - half - bv) * kFixed);
    out.du[i] = RoundToInt((b_tu - a_tu) * inv * kFixed);
    out.dv[i] = RoundToInt((b_tv - a_tv) * inv * kFixed);
    out.pf[i] = out.df[i] = 0;
    if constexpr (kFog) {
      const double a_f = out.f[i], b_f = out.f[i + 1];
      // Fog is a 0 to 256 weight in 16.16, so 0.5 becomes 8388608; it is not clamped here.
      out.pf[i] = RoundToInt(a_f * 256.0 * kFixed);
      out.df[i] = RoundToInt((b_f - a_f) * inv * 256.0 * kFixed);
    }
  }
}

constexpr EndsFn kPortableEnds[2][2] = {{&PortableEndsOf<false, false>, &PortableEndsOf<false, true>},
                                        {&PortableEndsOf<true, false>, &PortableEndsOf<true, true>}};

}  // namespace

EndsFn PortableEnds(bool by_scale, bool fog) { return kPortableEnds[by_scale][fog]; }

EndsFn PickEnds(bool by_scale, bool fog, bool widest) {
  if (widest) {
    // Null means AVX2 is unavailable, and the portable version takes over.
    if (const EndsFn f = Avx2Ends(by_scale, fog)) return f;
  }
  return PortableEnds(by_scale, fog);
}

}  // namespace kalv::tri
