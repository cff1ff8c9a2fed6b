// The software renderer's hot loops against pixman doing the same work on
// the same memory. Every case is registered twice, as "ours/<case>" and
// "ref/<case>"; main_bench.cpp prints the time ratio of each pair.
//
// Surfaces are 0x00RRGGBB, which pixman calls x8r8g8b8. Where pixman needs
// an alpha channel the reference uses a8r8g8b8 copies of the same pixels
// (opaque alpha), which is also the format of pixman's fastest paths.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/quad_raster.h"
#include "platform/render/raster2d.h"

namespace kalv {
namespace {

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1080}};
constexpr int kTexture = 256;

// A picture with detail everywhere, so that no path can skip work.
Surface Pattern(int w, int h, uint32_t seed) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = static_cast<uint32_t>(x * 7 + y * 13) ^ (seed * 2654435761u);
      s.Row(y)[x] = PixelRGB(v & 0xFF, (v >> 5) & 0xFF, (static_cast<uint32_t>(x ^ y) + seed) & 0xFF);
    }
  return s;
}

// Discs of opaque pixels on a key-colour background, about half of each.
constexpr Pixel kKey = 0xFF00FF;
Surface KeyedPattern(int w, int h) {
  Surface s = Pattern(w, h, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int dx = x % 48 - 24, dy = y % 48 - 24;
      if (dx * dx + dy * dy > 19 * 19) s.Row(y)[x] = kKey;
    }
  return s;
}

pixman_image_t* Wrap(Surface& s, pixman_format_code_t format = PIXMAN_x8r8g8b8) {
  return pixman_image_create_bits(format, s.width, s.height, s.pixels.data(), s.width * 4);
}

// An a8r8g8b8 copy of s: opaque, except key pixels (when `key_transparent`)
// become fully transparent (premultiplied zero).
Surface WithAlpha(const Surface& s, bool key_transparent) {
  Surface out = s;
  for (Pixel& p : out.pixels) p = (key_transparent && p == kKey) ? 0u : (p | 0xFF000000u);
  return out;
}

pixman_image_t* SolidAlpha(int alpha) {
  const uint16_t a = static_cast<uint16_t>(alpha * 257);
  const pixman_color_t colour = {a, a, a, a};
  return pixman_image_create_solid_fill(&colour);
}

std::string Name(const char* side, const char* what, Size size) {
  return std::string(side) + "/" + what + "/" + std::to_string(size.w) + "x" + std::to_string(size.h);
}

void Register(const char* what, Size size, std::function<void(benchmark::State&, Size)> ours,
              std::function<void(benchmark::State&, Size)> ref) {
  benchmark::RegisterBenchmark(Name("ours", what, size).c_str(),
                               [ours, size](benchmark::State& st) { ours(st, size); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(Name("ref", what, size).c_str(), [ref, size](benchmark::State& st) { ref(st, size); })
      ->Unit(benchmark::kMicrosecond);
}

// --- 2D loops ------------------------------------------------------------------

void OursFill(benchmark::State& st, Size z) {
  Surface dst(z.w, z.h);
  Pixel c = 0x123456;
  for (auto _ : st) {
    FillRect(dst, Rect{0, 0, z.w, z.h}, c++);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
}

void RefFill(benchmark::State& st, Size z) {
  Surface dst(z.w, z.h);
  uint32_t c = 0x123456;
  for (auto _ : st) {
    pixman_fill(dst.pixels.data(), z.w, 32, 0, 0, z.w, z.h, c++);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
}

void OursBlitOpaque(benchmark::State& st, Size z) {
  Surface dst(z.w, z.h);
  const Surface src = Pattern(z.w, z.h, 1);
  for (auto _ : st) {
    BlitOpaque(dst, 0, 0, src, Rect{0, 0, z.w, z.h});
    benchmark::DoNotOptimize(dst.pixels.data());
  }
}

void RefBlitOpaque(benchmark::State& st, Size z) {
  Surface dst(z.w, z.h);
  Surface src = Pattern(z.w, z.h, 1);
  pixman_image_t* d = Wrap(dst);
  pixman_image_t* s = Wrap(src);
  for (auto _ : st) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, z.w, z.h);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
}

void OursBlitKeyed(benchmark::State& st, Size z) {
  Surface dst = Pattern(z.w, z.h, 2);
  const Surface src = KeyedPattern(z.w, z.h);
  for (auto _ : st) {
    BlitKeyed(dst, 0, 0, src, Rect{0, 0, z.w, z.h}, kKey);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
}

// pixman has no colour key. The nearest equivalent is OVER with an a8r8g8b8
// source that is transparent where the key is and opaque elsewhere (pixman's
// OVER path copies opaque groups and skips transparent ones).
void RefBlitKeyed(benchmark::State& st, Size z) {
  Surface dst = Pattern(z.w, z.h, 2);
  Surface src = WithAlpha(KeyedPattern(z.w, z.h), true);
  pixman_image_t* d = Wrap(dst);
  pixman_image_t* s = Wrap(src, PIXMAN_a8r8g8b8);
  for (auto _ : st) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, z.w, z.h);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
}

// Stretch a 320 x 240 picture over the whole target.
constexpr int kStretchW = 320, kStretchH = 240;

void OursStretch(benchmark::State& st, Size z) {
  Surface dst(z.w, z.h);
  const Surface src = Pattern(kStretchW, kStretchH, 4);
  for (auto _ : st) {
    StretchBlit(dst, 0, 0, z.w, z.h, src);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
}

void SetScale(pixman_image_t* image, double sx, double sy) {
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
  pixman_image_set_transform(image, &t);
}

void RefStretch(benchmark::State& st, Size z) {
  Surface dst(z.w, z.h);
  Surface src = Pattern(kStretchW, kStretchH, 4);
  pixman_image_t* d = Wrap(dst);
  pixman_image_t* s = Wrap(src);
  SetScale(s, double(kStretchW) / z.w, double(kStretchH) / z.h);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : st) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, z.w, z.h);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
}

// --- Textured quads ------------------------------------------------------------
// A 256 x 256 texture scaled over the whole target (axis-aligned), or turned
// by 30 degrees around the target's centre, or a texture of the target's own
// size drawn over it 1:1 (a backdrop or the screen fade); alpha 128.

constexpr int kQuadAlpha = 128;
constexpr double kTurn = 30.0 * 3.14159265358979323846 / 180.0;

struct QuadCase {
  bool additive = false;
  bool bilinear = false;
  bool keyed = false;
  bool turned = false;
  bool own_size = false;
};

// Side of the turned square: 90% of the target's height.
double TurnedSide(Size z) { return 0.9 * z.h; }

QuadCorners CornersFor(const QuadCase& q, Size z) {
  if (!q.turned) {
    const float w = static_cast<float>(z.w), h = static_cast<float>(z.h);
    return QuadCorners{{0, w, w, 0}, {0, 0, h, h}};
  }
  const double half = TurnedSide(z) / 2, c = std::cos(kTurn), s = std::sin(kTurn);
  const double ux[4] = {-half, half, half, -half}, uy[4] = {-half, -half, half, half};
  QuadCorners corners;
  for (int i = 0; i < 4; ++i) {
    corners.x[i] = static_cast<float>(z.w / 2.0 + ux[i] * c - uy[i] * s);
    corners.y[i] = static_cast<float>(z.h / 2.0 + ux[i] * s + uy[i] * c);
  }
  return corners;
}

void OursQuad(benchmark::State& st, Size z, QuadCase q) {
  Surface dst = Pattern(z.w, z.h, 5);
  const int side_w = q.own_size ? z.w : kTexture, side_h = q.own_size ? z.h : kTexture;
  const Surface texture = q.keyed ? KeyedPattern(side_w, side_h) : Pattern(side_w, side_h, 6);
  QuadDrawState state;
  state.additive = q.additive;
  state.bilinear = q.bilinear;
  state.has_key = q.keyed;
  state.key = kKey;
  state.clip = Rect{0, 0, z.w, z.h};
  const QuadCorners corners = CornersFor(q, z);
  for (auto _ : st) {
    DrawTexturedQuad(dst, texture, 0, 0, corners, kQuadAlpha, state);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
}

// pixman: the same texture through a transform from target to texture
// coordinates, composited with a constant-alpha mask (OVER, or ADD for
// additive quads), nearest or bilinear filtering with the edges clamped.
// Key texels are transparent in the a8r8g8b8 copy. The turned quad is
// composited over its bounding box, outside of which the source is empty.
void RefQuad(benchmark::State& st, Size z, QuadCase q) {
  Surface dst = Pattern(z.w, z.h, 5);
  const int side_w = q.own_size ? z.w : kTexture, side_h = q.own_size ? z.h : kTexture;
  Surface texture = WithAlpha(q.keyed ? KeyedPattern(side_w, side_h) : Pattern(side_w, side_h, 6), q.keyed);
  pixman_image_t* d = Wrap(dst);
  pixman_image_t* s = Wrap(texture, PIXMAN_a8r8g8b8);
  pixman_image_t* mask = SolidAlpha(kQuadAlpha);
  int x0 = 0, y0 = 0, w = z.w, h = z.h;
  if (q.turned) {
    const double side = TurnedSide(z), scale = kTexture / side;
    pixman_transform_t t;
    pixman_transform_init_translate(&t, pixman_double_to_fixed(-z.w / 2.0), pixman_double_to_fixed(-z.h / 2.0));
    pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(kTurn)),
                            pixman_double_to_fixed(-std::sin(kTurn)));
    pixman_transform_scale(&t, nullptr, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale));
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(kTexture / 2.0),
                               pixman_double_to_fixed(kTexture / 2.0));
    pixman_image_set_transform(s, &t);
    pixman_image_set_repeat(s, PIXMAN_REPEAT_NONE);
    const double extent = side / 2 * (std::cos(kTurn) + std::sin(kTurn));
    x0 = static_cast<int>(std::floor(z.w / 2.0 - extent));
    y0 = std::max(0, static_cast<int>(std::floor(z.h / 2.0 - extent)));
    w = static_cast<int>(std::ceil(2 * extent)) + 1;
    h = std::min(z.h - y0, static_cast<int>(std::ceil(2 * extent)) + 1);
  } else {
    SetScale(s, double(side_w) / z.w, double(side_h) / z.h);
    pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
  }
  pixman_image_set_filter(s, q.bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
  const pixman_op_t op = q.additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
  for (auto _ : st) {
    pixman_image_composite32(op, s, mask, d, x0, y0, 0, 0, x0, y0, w, h);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  pixman_image_unref(mask);
  pixman_image_unref(s);
  pixman_image_unref(d);
}

// Many small quads, as text layers draw them: 16 x 16 glyphs at 1:1 over
// the target with alpha, point sampled. pixman composites each one with the
// same constant-alpha mask.
constexpr int kGlyph = 16, kGlyphs = 400;

struct GlyphSpot {
  int x, y;
};
std::vector<GlyphSpot> GlyphSpots(Size z) {
  std::vector<GlyphSpot> spots;
  uint32_t seed = 7;
  for (int i = 0; i < kGlyphs; ++i) {
    seed = seed * 1664525u + 1013904223u;
    spots.push_back({static_cast<int>((seed >> 8) % static_cast<uint32_t>(z.w - kGlyph)),
                     static_cast<int>((seed >> 20) % static_cast<uint32_t>(z.h - kGlyph))});
  }
  return spots;
}

void OursGlyphs(benchmark::State& st, Size z) {
  Surface dst = Pattern(z.w, z.h, 5);
  const Surface glyph = Pattern(kGlyph, kGlyph, 8);
  QuadDrawState state;
  state.clip = Rect{0, 0, z.w, z.h};
  const float g = kGlyph;
  const QuadCorners corners{{0, g, g, 0}, {0, 0, g, g}};
  const std::vector<GlyphSpot> spots = GlyphSpots(z);
  for (auto _ : st) {
    for (const GlyphSpot& p : spots) {
      DrawTexturedQuad(dst, glyph, static_cast<float>(p.x), static_cast<float>(p.y), corners, kQuadAlpha, state);
    }
    benchmark::DoNotOptimize(dst.pixels.data());
  }
}

void RefGlyphs(benchmark::State& st, Size z) {
  Surface dst = Pattern(z.w, z.h, 5);
  Surface glyph = WithAlpha(Pattern(kGlyph, kGlyph, 8), false);
  pixman_image_t* d = Wrap(dst);
  pixman_image_t* s = Wrap(glyph, PIXMAN_a8r8g8b8);
  pixman_image_t* mask = SolidAlpha(kQuadAlpha);
  const std::vector<GlyphSpot> spots = GlyphSpots(z);
  for (auto _ : st) {
    for (const GlyphSpot& p : spots) {
      pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, 0, 0, 0, 0, p.x, p.y, kGlyph, kGlyph);
    }
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  pixman_image_unref(mask);
  pixman_image_unref(s);
  pixman_image_unref(d);
}

void RegisterQuad(const char* what, Size size, QuadCase q) {
  Register(
      what, size, [q](benchmark::State& st, Size z) { OursQuad(st, z, q); },
      [q](benchmark::State& st, Size z) { RefQuad(st, z, q); });
}

const bool kRegistered = [] {
  for (Size size : kSizes) {
    Register("fill", size, OursFill, RefFill);
    Register("blit_opaque", size, OursBlitOpaque, RefBlitOpaque);
    Register("blit_keyed", size, OursBlitKeyed, RefBlitKeyed);
    Register("stretch", size, OursStretch, RefStretch);
    RegisterQuad("quad_alpha_point", size, QuadCase{});
    RegisterQuad("quad_alpha_bilinear", size, QuadCase{false, true, false, false});
    RegisterQuad("quad_alpha_point_keyed", size, QuadCase{false, false, true, false});
    RegisterQuad("quad_alpha_bilinear_keyed", size, QuadCase{false, true, true, false});
    RegisterQuad("quad_additive_point", size, QuadCase{true, false, false, false});
    RegisterQuad("quad_additive_bilinear", size, QuadCase{true, true, false, false});
    RegisterQuad("quad_turned_alpha_point", size, QuadCase{false, false, false, true});
    RegisterQuad("quad_turned_alpha_bilinear", size, QuadCase{false, true, false, true});
    RegisterQuad("quad_own_size_alpha_bilinear_keyed", size, QuadCase{false, true, true, false, true});
    Register("quad_glyphs_16px", size, OursGlyphs, RefGlyphs);
  }
  return true;
}();

}  // namespace
}  // namespace kalv
