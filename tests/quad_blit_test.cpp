// The unscaled-quad shortcut must give exactly what the rasterizer gives.
#include <gtest/gtest.h>

#include <random>

#include "platform/render/quad_blit.h"

namespace kalv {
namespace {

// One placement of the 7 x 5 texture: the position is added to every corner, and the remaining
// fields select the blend, filter and key.
struct Case {
  const char* name;
  float x, y;
  QuadCorners corners;
  int alpha;
  bool additive, bilinear, has_key;
  bool shortcut;  // whether the shortcut takes it
};

// Corners run top-left, top-right, bottom-right, bottom-left; Mirrored swaps only the x values, so
// the texture's left column lands at x = w.
QuadCorners Plain(float w, float h) { return QuadCorners{{0, w, w, 0}, {0, 0, h, h}}; }
QuadCorners Mirrored(float w, float h) { return QuadCorners{{w, 0, 0, w}, {0, 0, h, h}}; }

TEST(QuadBlitTest, MatchesTheRasterizerPixelForPixel) {
  std::mt19937 rng(3);
  Surface texture(7, 5);
  // About a third of the texels are 0, the key set below, so keyed cases have holes to leave.
  for (Pixel& p : texture.pixels) p = (rng() % 3 == 0) ? 0u : (rng() & 0xFFFFFF);
  // The accepted cases are opaque, unscaled and on whole pixels; each declined case breaks one of
  // these conditions, blends additively or flips vertically.
  const Case cases[] = {
      {"plain", 3, 2, Plain(7, 5), 255, false, false, false, true},
      {"plain keyed bilinear", 3, 2, Plain(7, 5), 255, false, true, true, true},
      {"mirrored keyed", 4, 1, Mirrored(7, 5), 255, false, true, true, true},
      {"cut by left and top edges", -3, -2, Plain(7, 5), 255, false, false, true, true},
      {"mirrored cut by the right edge", 14, 8, Mirrored(7, 5), 255, false, true, true, true},
      {"half-pixel position", 3.5f, 2, Plain(7, 5), 255, false, true, false, false},
      {"scaled", 3, 2, Plain(14, 5), 255, false, false, false, false},
      {"translucent", 3, 2, Plain(7, 5), 200, false, false, false, false},
      {"additive", 3, 2, Plain(7, 5), 255, true, false, false, false},
      {"flipped top to bottom", 3, 2, QuadCorners{{0, 7, 7, 0}, {5, 5, 0, 0}}, 255, false, false, false, false},
  };
  for (const Case& c : cases) {
    Surface a(16, 10), b(16, 10);
    for (size_t i = 0; i < a.pixels.size(); ++i) a.pixels[i] = b.pixels[i] = static_cast<Pixel>(i * 0x010203u) & 0xFFFFFF;
    QuadDrawState state;
    state.additive = c.additive;
    state.bilinear = c.bilinear;
    state.has_key = c.has_key;
    state.key = 0;
    // Leaves a one-pixel border of the 16 x 10 target outside the clip, so a write past it shows
    // up as a mismatch.
    state.clip = Rect{1, 1, 14, 8};
    const bool taken = TryDrawQuadAsBlit(a, texture, c.x, c.y, c.corners, c.alpha, state);
    EXPECT_EQ(taken, c.shortcut) << c.name;
    // A declined quad must leave the target untouched: in the blended cases, pixels written before
    // declining would alter this draw's result.
    if (!taken) DrawTexturedQuad(a, texture, c.x, c.y, c.corners, c.alpha, state);
    DrawTexturedQuad(b, texture, c.x, c.y, c.corners, c.alpha, state);
    EXPECT_EQ(a.pixels, b.pixels) << c.name;
  }
}

TEST(QuadBlitTest, WideRowsMatchTheRasterizerAtEveryCut) {
  // Rows long enough for several four-texel steps, cut by the clip at every
  // offset of those steps, plain and mirrored, with and without a key.
  std::mt19937 rng(11);
  Surface texture(37, 3);
  // Texels other than the key keep a random top byte, so both paths must treat it alike.
  for (Pixel& p : texture.pixels) p = (rng() % 4 == 0) ? 0x00FF00u : (rng() & 0xFFFFFFFFu);
  for (bool mirrored : {false, true}) {
    for (bool has_key : {false, true}) {
      for (int cut = 0; cut < 6; ++cut) {
        Surface a(48, 5), b(48, 5);
        for (size_t i = 0; i < a.pixels.size(); ++i) a.pixels[i] = b.pixels[i] = static_cast<Pixel>(i * 0x030507u) & 0xFFFFFF;
        QuadDrawState state;
        state.bilinear = cut % 2 == 1;
        state.has_key = has_key;
        state.key = 0x00FF00u;
        // The quad covers columns 4 to 40. Cut 5 clips to columns 7 to 36, dropping three on the
        // left and four on the right; cuts 0 and 1 drop none.
        state.clip = Rect{2 + cut, 0, 40 - 2 * cut, 5};
        const QuadCorners corners = mirrored ? Mirrored(37, 3) : Plain(37, 3);
        // There is no fallback draw here, so a declined quad ends the test.
        ASSERT_TRUE(TryDrawQuadAsBlit(a, texture, 4, 1, corners, 255, state));
        DrawTexturedQuad(b, texture, 4, 1, corners, 255, state);
        EXPECT_EQ(a.pixels, b.pixels) << "mirrored " << mirrored << " key " << has_key << " cut " << cut;
      }
    }
  }
}

}  // namespace
}  // namespace kalv
