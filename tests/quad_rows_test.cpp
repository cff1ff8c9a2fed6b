// The quad rasteriser's wide row loops (SSE2, AVX2 where the processor has
// it) against the portable ones: every placement that picks a different
// source or loop (cached rows magnified and minified, runs too wide for the
// cache, turned quads whose rows step in v, quads at their own size and
// mirrored, two-triangle quads, clipped ones), with every blend, both filters
// and with and without a key colour, over a patterned target.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/render/quad_raster.h"
#include "platform/render/quad_rows.h"

namespace kalv {
namespace {

struct Placement {
  const char* name;
  int tex_w, tex_h;
  float x, y;
  QuadCorners corners;
};

QuadCorners Box(float x0, float y0, float x1, float y1) { return QuadCorners{{x0, x1, x1, x0}, {y0, y0, y1, y1}}; }

const Placement kPlacements[] = {
    {"magnified", 13, 7, 3.3f, 2.6f, Box(0, 0, 90, 50)},
    {"minified", 300, 40, 1.2f, 0.7f, Box(0, 0, 61, 13)},
    {"wider_than_the_cache", 2000, 3, 0.0f, 5.0f, Box(0, 0, 97, 9)},
    {"turned", 40, 30, 50.0f, 4.0f, QuadCorners{{0, 60, 20, -40}, {0, 25, 75, 50}}},
    {"own_size", 37, 21, 5.0f, 6.0f, Box(0, 0, 37, 21)},
    {"mirrored", 37, 21, 5.0f, 6.0f, Box(37, 0, 0, 21)},
    {"two_triangles", 25, 25, 10.0f, 3.0f, QuadCorners{{0, 70, 60, 5}, {0, 10, 70, 50}}},
    {"clipped", 64, 64, -30.5f, -20.25f, Box(0, 0, 160, 110)},
};

struct Blending {
  const char* name;
  int alpha;
  bool additive;
};

const Blending kBlendings[] = {{"copy", 255, false}, {"alpha", 131, false}, {"additive", 200, true}};

constexpr Pixel kKey = 0x203040u;

Surface PatternedTarget() {
  Surface s(101, 83);
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<Pixel>(i * 2654435761u) & 0xFFFFFFu;
  return s;
}

// Random texels with top bytes, and key texels alone and in blocks (whole
// groups of them take shortcuts in the wide loops).
Surface Texture(int w, int h) {
  Surface t(w, h);
  std::mt19937 rng(static_cast<unsigned>(w * 131 + h));
  for (Pixel& p : t.pixels) p = rng() % 6 == 0 ? (kKey | 0x33000000u) : static_cast<Pixel>(rng());
  for (int y = h / 3; y < h / 3 + h / 4; ++y) {
    for (int x = w / 4; x < w / 2; ++x) t.Row(y)[x] = kKey;
  }
  return t;
}

TEST(QuadRowsTest, WideRowLoopsWriteTheBytesOfThePortableOnes) {
  if (quad::WideRowLoops(quad::Blend::kCopy, quad::KeyTest::kNone, false).run == nullptr) {
    GTEST_SKIP() << "this build has no wide row loops: only the portable ones run";
  }
  const Surface untouched = PatternedTarget();
  for (const Placement& p : kPlacements) {
    const Surface texture = Texture(p.tex_w, p.tex_h);
    for (const Blending& b : kBlendings) {
      for (const bool bilinear : {false, true}) {
        for (const bool keyed : {false, true}) {
          SCOPED_TRACE(std::string(p.name) + " " + b.name + (bilinear ? " bilinear" : " point") +
                       (keyed ? " keyed" : ""));
          QuadDrawState state;
          state.additive = b.additive;
          state.bilinear = bilinear;
          state.has_key = keyed;
          state.key = kKey | 0x77000000u;  // the key's top byte does not count
          state.clip = Rect{0, 0, untouched.width, untouched.height};
          Surface portable = untouched, wide = untouched;
          DrawTexturedQuad(portable, texture, p.x, p.y, p.corners, b.alpha, state, QuadLoops::kPortable);
          DrawTexturedQuad(wide, texture, p.x, p.y, p.corners, b.alpha, state, QuadLoops::kWidest);
          size_t differing = 0, drawn = 0;
          for (size_t i = 0; i < portable.pixels.size(); ++i) {
            differing += portable.pixels[i] != wide.pixels[i];
            drawn += portable.pixels[i] != untouched.pixels[i];
          }
          EXPECT_EQ(differing, 0u);
          EXPECT_GT(drawn, 200u);  // it drew, so the comparison means something
        }
      }
    }
  }
}

}  // namespace
}  // namespace kalv
