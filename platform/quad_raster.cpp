// Textured quads. Each quad is split into two triangles that are rasterised
// with integer edge functions on vertices snapped to 1/256 pixel; a pixel is
// drawn when its centre lies inside, or exactly on a top or left edge. Rows
// are found analytically (three divisions per row), then each row's run of
// pixels is shaded in two passes over chunks of up to kChunk pixels: a fetch
// pass samples the texture into a small buffer (point or bilinear, marking
// key-colour pixels), and a blend pass writes the buffer onto the row.
#include "platform/quad_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/raster2d.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kalv {
namespace {

constexpr Pixel kRgbMask = 0x00FFFFFFu;
// The fetch pass marks transparent (key-colour) pixels by setting the top
// byte, which real colours keep at 0.
constexpr Pixel kMark = 0xFF000000u;
constexpr int kChunk = 256;
// Bilinear rows with a constant texture row are blended vertically once per
// chunk into a cache of at most this many texels (see FetchBilinearRow).
constexpr int kCacheMax = 4 * kChunk + 16;

constexpr int kSubBits = 8;  // vertex precision: 1/256 pixel
constexpr int64_t kSub = int64_t{1} << kSubBits;
constexpr int64_t kHalfSub = kSub / 2;
// Vertices farther out than this are not drawn: it keeps every edge function
// product inside 64 bits (coordinates < 2^29, differences < 2^30).
constexpr double kMaxCoordinate = 2097152.0;  // 2^21 pixels

struct Texture {
  const Pixel* pixels = nullptr;
  int w = 0, h = 0;
  const Pixel* Row(int y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(w); }
};

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Coordinates step in wrapping unsigned arithmetic: every value that is used
// lies inside the texture's range, but the step after a run's last pixel may
// leave the int32 range.
inline uint32_t Step(int32_t v) { return static_cast<uint32_t>(v); }
inline int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// Blends a and b per channel with weight w (0..256) for b, rounding to
// nearest. Two channels share each multiply; the top byte is dropped.
inline Pixel Lerp(Pixel a, Pixel b, uint32_t w) {
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0xFF00u) * iw + (b & 0xFF00u) * w + 0x8000u) >> 8) & 0xFF00u;
  return rb | g;
}

// floor((x + 127) / 255) for x in 0..65025, i.e. x / 255 rounded to nearest.
inline uint32_t Div255(uint32_t x) {
  const uint32_t t = x + 128;
  return (t + (t >> 8)) >> 8;
}

inline Pixel BlendAlphaPixel(Pixel s, Pixel d, uint32_t a) {
  const uint32_t ia = 255 - a;
  Pixel out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sc = (s >> shift) & 0xFFu, dc = (d >> shift) & 0xFFu;
    out |= Div255(sc * a + dc * ia) << shift;
  }
  return out;
}

inline Pixel BlendAddPixel(Pixel s, Pixel d, uint32_t a) {
  Pixel out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sc = (s >> shift) & 0xFFu, dc = (d >> shift) & 0xFFu;
    out |= std::min<uint32_t>(255, dc + Div255(sc * a)) << shift;
  }
  return out;
}

// --- Fetch pass --------------------------------------------------------------
// Texture coordinates are 16.16 fixed point in texels; (u, v) is the sample
// point of the first pixel and (du, dv) the step to the next one.

struct FetchArgs {
  Texture tex;
  int32_t u = 0, v = 0, du = 0, dv = 0;
  int n = 0;
  Pixel key = 0;  // low 24 bits only
};

template <bool kKey>
inline Pixel PointTexel(Pixel t, Pixel key) {
  if (!kKey) return t;
  t &= kRgbMask;
  return t == key ? kMark : t;
}

// Point sampling takes the texel that contains the sample point, clamped to
// the texture.
template <bool kKey>
void FetchPoint(const FetchArgs& a, Pixel* out) {
  const Texture& t = a.tex;
  uint32_t u = Step(a.u), v = Step(a.v);
  const uint32_t du = Step(a.du), dv = Step(a.dv);
  const int32_t wmax = t.w - 1, hmax = t.h - 1;
  if (a.dv == 0) {
    const Pixel* row = t.Row(ClampInt(a.v >> 16, 0, hmax));
    const int64_t u_last = int64_t{a.u} + int64_t{a.du} * (a.n - 1);
    const int64_t lo = std::min<int64_t>(a.u, u_last), hi = std::max<int64_t>(a.u, u_last);
    if (lo >= 0 && (hi >> 16) <= wmax) {
      for (int i = 0; i < a.n; ++i, u += du) out[i] = PointTexel<kKey>(row[u >> 16], a.key);
    } else {
      for (int i = 0; i < a.n; ++i, u += du) {
        out[i] = PointTexel<kKey>(row[ClampInt(Signed(u) >> 16, 0, wmax)], a.key);
      }
    }
    return;
  }
  for (int i = 0; i < a.n; ++i, u += du, v += dv) {
    out[i] = PointTexel<kKey>(t.Row(ClampInt(Signed(v) >> 16, 0, hmax))[ClampInt(Signed(u) >> 16, 0, wmax)], a.key);
  }
}

// Bilinear filtering weighs the four texel centres around the sample point,
// clamped to the edge. With a key colour the nearest of the four decides:
// when it is the key the pixel is transparent (so the outline is exactly the
// point-sampled one), otherwise any key neighbour counts as the nearest texel
// instead, so the key colour never bleeds into the edges as a dark fringe.
template <bool kKey>
void FetchBilinearGeneric(const FetchArgs& a, Pixel* out) {
  const Texture& t = a.tex;
  const int32_t wmax = t.w - 1, hmax = t.h - 1;
  uint32_t u = Step(a.u), v = Step(a.v);
  const uint32_t du = Step(a.du), dv = Step(a.dv);
  for (int i = 0; i < a.n; ++i, u += du, v += dv) {
    const int32_t su = Signed(u) - 32768, sv = Signed(v) - 32768;
    const uint32_t fx = static_cast<uint32_t>(su >> 8) & 0xFFu;
    const uint32_t fy = static_cast<uint32_t>(sv >> 8) & 0xFFu;
    const int32_t x0 = ClampInt(su >> 16, 0, wmax), x1 = ClampInt((su >> 16) + 1, 0, wmax);
    const Pixel* r0 = t.Row(ClampInt(sv >> 16, 0, hmax));
    const Pixel* r1 = t.Row(ClampInt((sv >> 16) + 1, 0, hmax));
    Pixel t00 = r0[x0], t01 = r0[x1], t10 = r1[x0], t11 = r1[x1];
    if (kKey) {
      t00 &= kRgbMask;
      t01 &= kRgbMask;
      t10 &= kRgbMask;
      t11 &= kRgbMask;
      const Pixel nearest = fy >= 128 ? (fx >= 128 ? t11 : t10) : (fx >= 128 ? t01 : t00);
      if (nearest == a.key) {
        out[i] = kMark;
        continue;
      }
      if (t00 == a.key) t00 = nearest;
      if (t01 == a.key) t01 = nearest;
      if (t10 == a.key) t10 = nearest;
      if (t11 == a.key) t11 = nearest;
    }
    out[i] = Lerp(Lerp(t00, t10, fy), Lerp(t01, t11, fy), fx);
  }
}

// Builds cache[k - kmin] for texel columns k in [kmin, kmax] (clamped to the
// texture): rows r0 and r1 blended with weight fy. Returns false when kKey and
// one of the texels read is the key colour.
template <bool kKey>
bool BuildVerticalCache(const Texture& t, const Pixel* r0, const Pixel* r1, uint32_t fy, int32_t kmin, int32_t kmax,
                        Pixel key, Pixel* cache) {
  int32_t k = kmin;
  Pixel* out = cache;
  // Columns left of the texture repeat column 0.
  for (; k < 0 && k <= kmax; ++k) {
    if (kKey && ((r0[0] & kRgbMask) == key || (r1[0] & kRgbMask) == key)) return false;
    *out++ = Lerp(r0[0], r1[0], fy);
  }
  const int32_t inside_end = std::min(kmax, t.w - 1);
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i w1 = _mm_set1_epi16(static_cast<short>(fy));
  const __m128i w0 = _mm_set1_epi16(static_cast<short>(256 - fy));
  const __m128i round = _mm_set1_epi16(128);
  const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRgbMask));
  const __m128i kv = _mm_set1_epi32(static_cast<int>(key));
  for (; k + 3 <= inside_end; k += 4) {
    const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + k)), rgb);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + k)), rgb);
    if (kKey && _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(a, kv), _mm_cmpeq_epi32(b, kv))) != 0) return false;
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w0),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w1)),
                      round),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), w0),
                                    _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), w1)),
                      round),
        8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
    out += 4;
  }
#endif
  for (; k <= inside_end; ++k) {
    if (kKey && ((r0[k] & kRgbMask) == key || (r1[k] & kRgbMask) == key)) return false;
    *out++ = Lerp(r0[k], r1[k], fy);
  }
  // Columns right of the texture repeat the last one.
  const int32_t last = t.w - 1;
  for (; k <= kmax; ++k) {
    if (kKey && ((r0[last] & kRgbMask) == key || (r1[last] & kRgbMask) == key)) return false;
    *out++ = Lerp(r0[last], r1[last], fy);
  }
  return true;
}

// Bilinear run whose texture row does not change (dv = 0, every axis-aligned
// quad): the two texture rows are blended vertically once per texel column,
// then each pixel only blends two neighbouring cache entries horizontally.
// The results equal FetchBilinearGeneric's exactly.
template <bool kKey>
void FetchBilinearRow(const FetchArgs& a, Pixel* out) {
  const Texture& t = a.tex;
  const int32_t sv = a.v - 32768;
  const uint32_t fy = static_cast<uint32_t>(sv >> 8) & 0xFFu;
  const Pixel* r0 = t.Row(ClampInt(sv >> 16, 0, t.h - 1));
  const Pixel* r1 = t.Row(ClampInt((sv >> 16) + 1, 0, t.h - 1));
  const int32_t s_first = a.u - 32768;
  const int32_t s_last = static_cast<int32_t>(int64_t{s_first} + int64_t{a.du} * (a.n - 1));
  const int32_t kmin = std::min(s_first, s_last) >> 16;
  const int32_t kmax = (std::max(s_first, s_last) >> 16) + 1;
  Pixel cache[kCacheMax];
  if (kmax - kmin + 1 > kCacheMax || !BuildVerticalCache<kKey>(t, r0, r1, fy, kmin, kmax, a.key, cache)) {
    FetchBilinearGeneric<kKey>(a, out);
    return;
  }
  uint32_t s = Step(s_first);
  const uint32_t du = Step(a.du);
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(128);
  auto one = [&](uint32_t step) {
    const int32_t sx = Signed(step);
    const uint32_t f = (step >> 8) & 0xFFu;
    // [left, right] neighbours interleaved per channel, weighed by one madd.
    const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cache + ((sx >> 16) - kmin)));
    const __m128i lr = _mm_unpacklo_epi8(_mm_unpacklo_epi8(pair, _mm_srli_si128(pair, 4)), zero);
    const __m128i w = _mm_set1_epi32(static_cast<int>((f << 16) | (256 - f)));
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(lr, w), round), 8);
  };
  for (; i + 4 <= a.n; i += 4) {
    const __m128i p0 = one(s);
    const __m128i p1 = one(s + du);
    const __m128i p2 = one(s + 2 * du);
    const __m128i p3 = one(s + 3 * du);
    s += 4 * du;
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
  }
#endif
  for (; i < a.n; ++i, s += du) {
    const Pixel* pair = cache + ((Signed(s) >> 16) - kmin);
    out[i] = Lerp(pair[0], pair[1], (s >> 8) & 0xFFu);
  }
}

template <bool kKey>
void FetchBilinear(const FetchArgs& a, Pixel* out) {
  if (a.dv == 0) {
    FetchBilinearRow<kKey>(a, out);
  } else {
    FetchBilinearGeneric<kKey>(a, out);
  }
}

// --- Blend pass --------------------------------------------------------------

enum class Blend { kCopy, kAlpha, kAdd };

template <Blend kBlend, bool kMarks>
void BlendRun(Pixel* d, const Pixel* s, int n, uint32_t alpha) {
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRgbMask));
  const __m128i top = _mm_set1_epi32(static_cast<int>(kMark));
  const __m128i va = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i vna = _mm_set1_epi16(static_cast<short>(255 - alpha));
  const __m128i c128 = _mm_set1_epi16(128);
  auto div255 = [&](__m128i x) {
    const __m128i t = _mm_add_epi16(x, c128);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i sv = _mm_and_si128(raw, rgb);
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i r;
    if (kBlend == Blend::kCopy) {
      r = sv;
    } else if (kBlend == Blend::kAlpha) {
      const __m128i lo = div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), va),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), vna)));
      const __m128i hi = div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), va),
                                              _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), vna)));
      r = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
    } else {
      __m128i add = sv;
      if (alpha != 255) {
        const __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), va));
        const __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), va));
        add = _mm_packus_epi16(lo, hi);
      }
      r = _mm_and_si128(_mm_adds_epu8(dv, add), rgb);
    }
    if (kMarks) {
      const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(raw, top), zero);
      r = _mm_or_si128(_mm_and_si128(keep, r), _mm_andnot_si128(keep, dv));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
  }
#endif
  for (; i < n; ++i) {
    if (kMarks && (s[i] & kMark) != 0) continue;
    const Pixel sp = s[i] & kRgbMask;
    if (kBlend == Blend::kCopy) {
      d[i] = sp;
    } else if (kBlend == Blend::kAlpha) {
      d[i] = BlendAlphaPixel(sp, d[i], alpha);
    } else {
      d[i] = BlendAddPixel(sp, d[i], alpha);
    }
  }
}

// --- Triangle set-up and traversal ------------------------------------------

struct Shader {
  Texture tex;
  Pixel key = 0;
  uint32_t alpha = 0;
  void (*fetch)(const FetchArgs&, Pixel*) = nullptr;
  void (*blend)(Pixel*, const Pixel*, int, uint32_t) = nullptr;
};

template <bool kMarks>
void PickBlend(Shader& sh, bool additive) {
  if (additive) {
    sh.blend = BlendRun<Blend::kAdd, kMarks>;
  } else if (sh.alpha == 255) {
    sh.blend = BlendRun<Blend::kCopy, kMarks>;
  } else {
    sh.blend = BlendRun<Blend::kAlpha, kMarks>;
  }
}

void ShadeRun(const Shader& sh, Pixel* dst, int n, int32_t u, int32_t v, int32_t du, int32_t dv) {
  Pixel buffer[kChunk];
  FetchArgs a;
  a.tex = sh.tex;
  a.du = du;
  a.dv = dv;
  a.key = sh.key;
  for (int done = 0; done < n; done += kChunk) {
    a.n = std::min(kChunk, n - done);
    a.u = Signed(Step(u) + Step(du) * static_cast<uint32_t>(done));
    a.v = Signed(Step(v) + Step(dv) * static_cast<uint32_t>(done));
    sh.fetch(a, buffer);
    sh.blend(dst + done, buffer, a.n, sh.alpha);
  }
}

struct Vertex {
  int64_t x = 0, y = 0;  // 1/256 pixel
  double u = 0, v = 0;   // texels
  bool valid = false;
};

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// E(p) = a * p.x + b * p.y + c is positive inside; pixels on the edge
// (E = 0) belong to it only when it is a top or left edge, so `min` is 0 for
// those and 1 for the others.
struct Edge {
  int64_t a = 0, b = 0, c = 0, min = 0;
};

Edge MakeEdge(const Vertex& p, const Vertex& q) {
  Edge e;
  e.a = -(q.y - p.y);
  e.b = q.x - p.x;
  e.c = -(e.a * p.x + e.b * p.y);
  const bool left = e.a > 0;               // inside lies to the right
  const bool top = e.a == 0 && e.b > 0;    // horizontal, inside lies below
  e.min = (left || top) ? 0 : 1;
  return e;
}

// Clamps a texel coordinate (in texels) to 16.16 fixed point a little beyond
// the texture, so that stepping along a run cannot overflow.
int32_t ToFixed(double t, int size) {
  const double lo = -65536.0, hi = (static_cast<double>(size) + 1.0) * 65536.0;
  const double f = t * 65536.0;
  if (!(f > lo)) return static_cast<int32_t>(lo);  // also NaN
  if (f > hi) return static_cast<int32_t>(hi);
  return static_cast<int32_t>(std::nearbyint(f));
}

void DrawTriangle(Surface& dst, Vertex a, Vertex b, Vertex c, const Rect& clip, const Shader& sh) {
  if (!a.valid || !b.valid || !c.valid) return;
  const int64_t area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (area == 0) return;
  if (area < 0) std::swap(b, c);  // mirrored quads: same pixels, other winding
  const Edge edges[3] = {MakeEdge(a, b), MakeEdge(b, c), MakeEdge(c, a)};

  // Rows whose pixel centres lie within the triangle's vertical extent.
  const int64_t ymin = std::min({a.y, b.y, c.y}), ymax = std::max({a.y, b.y, c.y});
  const int64_t row_begin = std::max<int64_t>(CeilDiv(ymin - kHalfSub, kSub), clip.y);
  const int64_t row_end = std::min<int64_t>(FloorDiv(ymax - kHalfSub, kSub) + 1, int64_t{clip.y} + clip.h);
  if (row_begin >= row_end) return;

  // The affine texture map of this triangle, in pixels and texels.
  const double ax = static_cast<double>(a.x) / kSub, ay = static_cast<double>(a.y) / kSub;
  const double bx = static_cast<double>(b.x) / kSub - ax, by = static_cast<double>(b.y) / kSub - ay;
  const double cx = static_cast<double>(c.x) / kSub - ax, cy = static_cast<double>(c.y) / kSub - ay;
  const double det = bx * cy - by * cx;
  const double bu = b.u - a.u, cu = c.u - a.u, bv = b.v - a.v, cv = c.v - a.v;
  const double dudx = (bu * cy - cu * by) / det, dudy = (cu * bx - bu * cx) / det;
  const double dvdx = (bv * cy - cv * by) / det, dvdy = (cv * bx - bv * cx) / det;

  for (int64_t y = row_begin; y < row_end; ++y) {
    const int64_t py = y * kSub + kHalfSub;
    int64_t xl = clip.x, xr = int64_t{clip.x} + clip.w - 1;
    for (const Edge& e : edges) {
      // E at the centre of pixel X is e0 + k * X.
      const int64_t k = e.a * kSub;
      const int64_t e0 = e.a * kHalfSub + e.b * py + e.c;
      if (k > 0) {
        xl = std::max(xl, CeilDiv(e.min - e0, k));
      } else if (k < 0) {
        xr = std::min(xr, FloorDiv(e0 - e.min, -k));
      } else if (e0 < e.min) {
        xr = xl - 1;
      }
    }
    if (xl > xr) continue;
    const int n = static_cast<int>(xr - xl + 1);
    const double px = static_cast<double>(xl) + 0.5 - ax, pyc = static_cast<double>(y) + 0.5 - ay;
    const double u0 = a.u + dudx * px + dudy * pyc, v0 = a.v + dvdx * px + dvdy * pyc;
    const int32_t us = ToFixed(u0, sh.tex.w), vs = ToFixed(v0, sh.tex.h);
    int32_t du = 0, dv = 0;
    if (n > 1) {
      const int32_t ue = ToFixed(u0 + dudx * (n - 1), sh.tex.w);
      const int32_t ve = ToFixed(v0 + dvdx * (n - 1), sh.tex.h);
      du = static_cast<int32_t>(std::nearbyint(static_cast<double>(int64_t{ue} - us) / (n - 1)));
      dv = static_cast<int32_t>(std::nearbyint(static_cast<double>(int64_t{ve} - vs) / (n - 1)));
    }
    ShadeRun(sh, dst.Row(static_cast<int>(y)) + xl, n, us, vs, du, dv);
  }
}

Vertex MakeVertex(float x, float y, float cx, float cy, double u, double v) {
  Vertex out;
  const double px = static_cast<double>(x) + static_cast<double>(cx);
  const double py = static_cast<double>(y) + static_cast<double>(cy);
  out.valid = std::isfinite(px) && std::isfinite(py) && std::fabs(px) <= kMaxCoordinate &&
              std::fabs(py) <= kMaxCoordinate;
  if (!out.valid) return out;
  out.x = static_cast<int64_t>(std::nearbyint(px * kSub));
  out.y = static_cast<int64_t>(std::nearbyint(py * kSub));
  out.u = u;
  out.v = v;
  return out;
}

}  // namespace

void DrawTexturedQuad(Surface& dst, const Surface& texture, float x, float y, const QuadCorners& corners, int alpha,
                      const QuadDrawState& state) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == 0 || texture.Empty() || dst.Empty()) return;
  const Rect clip = ClipToSurface(dst, state.clip);
  if (clip.w <= 0 || clip.h <= 0) return;

  Shader sh;
  sh.tex = Texture{texture.pixels.data(), texture.width, texture.height};
  sh.key = state.key & kRgbMask;
  sh.alpha = static_cast<uint32_t>(alpha);
  if (state.has_key) {
    sh.fetch = state.bilinear ? FetchBilinear<true> : FetchPoint<true>;
    PickBlend<true>(sh, state.additive);
  } else {
    sh.fetch = state.bilinear ? FetchBilinear<false> : FetchPoint<false>;
    PickBlend<false>(sh, state.additive);
  }

  const double tw = texture.width, th = texture.height;
  const double tu[4] = {0, tw, tw, 0}, tv[4] = {0, 0, th, th};
  Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = MakeVertex(x, y, corners.x[i], corners.y[i], tu[i], tv[i]);
  DrawTriangle(dst, v[0], v[1], v[2], clip, sh);
  DrawTriangle(dst, v[0], v[2], v[3], clip, sh);
}

}  // namespace kalv
