// Textured quads on tiny targets: coverage is counted by drawing a texture of
// value 1 additively into black, so every pixel shows how often it was drawn;
// texel placement, blending, key colour and filtering are checked against
// exact expected pixels.
#include "platform/render/quad_raster.h"

#include <gtest/gtest.h>

#include "tests/text_picture.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/render/raster2d.h"

namespace kalv {
namespace {

QuadDrawState WholeTarget(const Surface& dst) {
  QuadDrawState state;
  state.clip = Rect{0, 0, dst.width, dst.height};
  return state;
}

QuadCorners Box(float x0, float y0, float x1, float y1) {
  return QuadCorners{{x0, x1, x1, x0}, {y0, y0, y1, y1}};
}

QuadCorners Corners(float tlx, float tly, float trx, float try_, float brx, float bry, float blx, float bly) {
  return QuadCorners{{tlx, trx, brx, blx}, {tly, try_, bry, bly}};
}

// Adds 1 to the red channel of every pixel the quad covers.
void DrawCount(Surface& dst, const QuadCorners& corners, float x = 0, float y = 0, bool bilinear = false) {
  Surface one(3, 3);
  FillRect(one, Rect{0, 0, 3, 3}, PixelRGB(1, 0, 0));
  QuadDrawState state = WholeTarget(dst);
  state.additive = true;
  state.bilinear = bilinear;
  DrawTexturedQuad(dst, one, x, y, corners, 255, state);
}

// Each pixel's count as a digit ('.' for 0).
Picture Counts(const Surface& s) {
  Picture rows;
  for (int y = 0; y < s.height; ++y) {
    std::string row;
    for (int x = 0; x < s.width; ++x) {
      const uint32_t n = PixelRed(s.Row(y)[x]);
      row += n == 0 ? '.' : static_cast<char>('0' + std::min<uint32_t>(n, 9));
    }
    rows.push_back(row);
  }
  return rows;
}

// Counts expected from a predicate on pixel positions.
template <typename F>
Picture Expected(int w, int h, F inside) {
  Picture rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += inside(x, y) ? '1' : '.';
    rows.push_back(row);
  }
  return rows;
}

// --- Coverage ------------------------------------------------------------------

TEST(QuadRasterTest, AxisAlignedQuadCoversExactlyItsPixels) {
  struct Case {
    int x, y, w, h;
  };
  const Case cases[] = {{0, 0, 1, 1},  {2, 1, 3, 2}, {1, 2, 4, 5},  {3, 0, 5, 3},   {0, 0, 14, 10},
                        {-3, -2, 6, 5}, {9, 7, 9, 9}, {4, 4, 9, 1}, {-20, 3, 40, 2}, {5, -9, 1, 30}};
  for (const Case& c : cases) {
    const auto inside = [&](int x, int y) { return x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h; };
    // Every corner order (mirrored ones wind the other way) and both filters.
    const float w = static_cast<float>(c.w), h = static_cast<float>(c.h);
    const QuadCorners orders[] = {Box(0, 0, w, h), Corners(0, h, w, h, w, 0, 0, 0), Corners(w, 0, 0, 0, 0, h, w, h),
                                  Corners(w, h, 0, h, 0, 0, w, 0)};
    for (const QuadCorners& corners : orders) {
      for (bool bilinear : {false, true}) {
        Surface s(14, 10);
        DrawCount(s, corners, static_cast<float>(c.x), static_cast<float>(c.y), bilinear);
        EXPECT_EQ(Counts(s), Expected(14, 10, inside)) << c.x << "," << c.y << " " << c.w << "x" << c.h;
      }
    }
  }
}

TEST(QuadRasterTest, QuadsSharingAnEdgeDrawEveryPixelOnce) {
  struct Case {
    const char* name;
    std::vector<QuadCorners> quads;
    Rect covered;  // the union, a rectangle of whole pixels
  };
  const Case cases[] = {
      // Vertical seam through pixel centres (x = 5.5): exactly one side owns them.
      {"vertical seam", {Box(1.5f, 1, 5.5f, 7), Box(5.5f, 1, 9.25f, 7)}, {1, 1, 8, 6}},
      {"horizontal seam", {Box(1, 1.5f, 9, 4.5f), Box(1, 4.5f, 9, 8)}, {1, 1, 8, 7}},
      // 45-degree seam through pixel centres; each quad has one degenerate
      // triangle, the other half of the square.
      {"diagonal seam",
       {Corners(1, 1, 9, 1, 9, 9, 5, 5), Corners(1, 1, 5, 5, 9, 9, 1, 9)},
       {1, 1, 8, 8}},
      // A sloped seam shared by two convex quads.
      {"sloped seam",
       {Corners(1, 1, 6.3f, 1, 9.7f, 9, 1, 9), Corners(6.3f, 1, 13, 1, 13, 9, 9.7f, 9)},
       {1, 1, 12, 8}},
  };
  for (const Case& c : cases) {
    Surface s(15, 11);
    for (const QuadCorners& q : c.quads) DrawCount(s, q);
    const Rect r = c.covered;
    EXPECT_EQ(Counts(s), Expected(15, 11, [&](int x, int y) {
                return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
              })) << c.name;
  }
}

TEST(QuadRasterTest, FanOfQuadsAroundAPointDrawsEveryPixelOnce) {
  // Sixteen points around the border of the rectangle [1, 17] x [1, 13]
  // (corners and three points per side, clockwise) and one inner point; quad
  // k joins the inner point with border points 2k, 2k + 1, 2k + 2.
  const float border[16][2] = {{1, 1},        {5.3f, 1},   {9.5f, 1},    {13.1f, 1},  {17, 1},    {17, 4.7f},
                               {17, 7.5f},    {17, 10.2f}, {17, 13},     {12.6f, 13}, {9.5f, 13}, {4.4f, 13},
                               {1, 13},       {1, 9.8f},   {1, 6.5f},    {1, 3.3f}};
  // The second inner point is a pixel centre shared by all eight quads.
  const float inner_points[][2] = {{8.37f, 6.61f}, {9.5f, 7.5f}, {3.0f, 11.0f}};
  for (const auto& p : inner_points) {
    Surface s(18, 14);
    for (int k = 0; k < 8; ++k) {
      const float* a = border[2 * k];
      const float* b = border[2 * k + 1];
      const float* c = border[(2 * k + 2) % 16];
      DrawCount(s, Corners(p[0], p[1], a[0], a[1], b[0], b[1], c[0], c[1]));
    }
    EXPECT_EQ(Counts(s), Expected(18, 14, [](int x, int y) { return x >= 1 && x < 17 && y >= 1 && y < 13; }))
        << p[0] << "," << p[1];
  }
}

TEST(QuadRasterTest, JitteredGridOfQuadsDrawsEveryPixelOnce) {
  // A 6 x 5 grid of quads over [0, 24] x [0, 20] whose inner lattice points
  // are moved by up to a pixel, so the seams run at odd angles.
  constexpr int kCols = 6, kRows = 5;
  float px[kRows + 1][kCols + 1], py[kRows + 1][kCols + 1];
  uint32_t seed = 12345;
  auto jitter = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int>(seed >> 24) - 128) / 128.0f;
  };
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i <= kCols; ++i) {
      const bool edge_x = i == 0 || i == kCols, edge_y = j == 0 || j == kRows;
      px[j][i] = 4.0f * i + (edge_x ? 0.0f : jitter());
      py[j][i] = 4.0f * j + (edge_y ? 0.0f : jitter());
    }
  for (bool bilinear : {false, true}) {
    Surface s(26, 22);
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kCols; ++i) {
        DrawCount(s,
                  Corners(px[j][i], py[j][i], px[j][i + 1], py[j][i + 1], px[j + 1][i + 1], py[j + 1][i + 1],
                          px[j + 1][i], py[j + 1][i]),
                  1.0f, 1.0f, bilinear);
      }
    EXPECT_EQ(Counts(s), Expected(26, 22, [](int x, int y) { return x >= 1 && x < 25 && y >= 1 && y < 21; }));
  }
}

TEST(QuadRasterTest, TiledParallelogramsCoverTheirUnionOnce) {
  // A 3 x 3 tiling of sheared parallelograms (lattice origin on a pixel
  // centre, so tile corners hit pixel centres) draws exactly the pixels of
  // the big parallelogram it tiles, each once.
  const float ox = 6.5f, oy = 2.5f;
  const float ax = 5.25f, ay = 1.5f, bx = -1.75f, by = 4.5f;
  Surface tiles(20, 20), whole(20, 20);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const float x0 = ox + i * ax + j * bx, y0 = oy + i * ay + j * by;
      DrawCount(tiles, Corners(x0, y0, x0 + ax, y0 + ay, x0 + ax + bx, y0 + ay + by, x0 + bx, y0 + by));
    }
  DrawCount(whole, Corners(ox, oy, ox + 3 * ax, oy + 3 * ay, ox + 3 * ax + 3 * bx, oy + 3 * ay + 3 * by,
                           ox + 3 * bx, oy + 3 * by));
  EXPECT_EQ(Counts(tiles), Counts(whole));
  int covered = 0;
  for (Pixel p : whole.pixels) covered += p != 0;
  EXPECT_GT(covered, 150);
}

TEST(QuadRasterTest, DiagonalBelongsToTheTriangleWithTheLeftEdge) {
  // With the bottom-left corner unusable only the first triangle (top-left,
  // top-right, bottom-right) is drawn; its diagonal is a left edge, so it
  // owns the pixels whose centres lie on it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Surface s(4, 4);
  DrawCount(s, Corners(0, 0, 4, 0, 4, 4, nan, 4));
  EXPECT_EQ(Counts(s), Picture({"1111", ".111", "..11", "...1"}));
  Surface t(4, 4);
  DrawCount(t, Corners(0, 0, nan, 0, 4, 4, 0, 4));
  EXPECT_EQ(Counts(t), Picture({"....", "1...", "11..", "111."}));
}

// --- Texel placement -----------------------------------------------------------

TEST(QuadRasterTest, CornerOrdersPlaceTexels) {
  struct Case {
    const char* name;
    QuadCorners corners;  // relative to (1, 1), in units of the 2 x 2 texture
    Picture expected;
  };
  const Case cases[] = {
      {"plain", Corners(0, 0, 2, 0, 2, 2, 0, 2), {"....", ".ab.", ".cd.", "...."}},
      {"flipped top to bottom", Corners(0, 2, 2, 2, 2, 0, 0, 0), {"....", ".cd.", ".ab.", "...."}},
      {"mirrored left to right", Corners(2, 0, 0, 0, 0, 2, 2, 2), {"....", ".ba.", ".dc.", "...."}},
      {"turned 180 degrees", Corners(2, 2, 0, 2, 0, 0, 2, 0), {"....", ".dc.", ".ba.", "...."}},
      {"turned 90 degrees clockwise", Corners(2, 0, 2, 2, 0, 2, 0, 0), {"....", ".ca.", ".db.", "...."}},
  };
  const Surface texture = FromPicture({"ab", "cd"});
  for (const Case& c : cases) {
    for (float scale : {1.0f, 2.0f}) {
      for (bool bilinear : {false, true}) {
        if (bilinear && scale != 1.0f) continue;  // 1:1 bilinear reproduces the texels exactly
        Surface s(static_cast<int>(4 * scale), static_cast<int>(4 * scale));
        QuadCorners corners = c.corners;
        for (int i = 0; i < 4; ++i) {
          corners.x[i] *= scale;
          corners.y[i] *= scale;
        }
        QuadDrawState state = WholeTarget(s);
        state.bilinear = bilinear;
        DrawTexturedQuad(s, texture, scale, scale, corners, 255, state);
        Picture expected;
        for (const std::string& row : c.expected) {
          std::string wide;
          for (char ch : row) wide += std::string(static_cast<size_t>(scale), ch);
          for (int k = 0; k < static_cast<int>(scale); ++k) expected.push_back(wide);
        }
        EXPECT_EQ(ToPicture(s), expected) << c.name << " scale " << scale << " bilinear " << bilinear;
      }
    }
  }
}

TEST(QuadRasterTest, PointAndBilinearOnATwoByTwoTextureScaledUp) {
  // Red rises to the right and blue downwards across the texture.
  Surface texture(2, 2);
  texture.Row(0)[0] = PixelRGB(0, 0, 0);
  texture.Row(0)[1] = PixelRGB(255, 0, 0);
  texture.Row(1)[0] = PixelRGB(0, 0, 255);
  texture.Row(1)[1] = PixelRGB(255, 0, 255);
  // Sample points at texel positions 0.25, 0.75, 1.25, 1.75: point sampling
  // repeats each texel twice; bilinear weighs texel centres, clamped at the
  // edges: 0, 1/4 (64), 3/4 (191), 1 (255).
  const uint32_t point[4] = {0, 0, 255, 255};
  const uint32_t linear[4] = {0, 64, 191, 255};
  for (bool bilinear : {false, true}) {
    const uint32_t* ramp = bilinear ? linear : point;
    // Axis-aligned, and turned by 90 degrees (which walks the texture along
    // columns instead of rows) must agree texel for texel.
    for (bool turned : {false, true}) {
      Surface s(4, 4);
      QuadDrawState state = WholeTarget(s);
      state.bilinear = bilinear;
      const QuadCorners corners = turned ? Corners(4, 0, 4, 4, 0, 4, 0, 0) : Box(0, 0, 4, 4);
      DrawTexturedQuad(s, texture, 0, 0, corners, 255, state);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const int tx = turned ? y : x, ty = turned ? 3 - x : y;
          EXPECT_EQ(s.Row(y)[x], PixelRGB(ramp[tx], 0, ramp[ty]))
              << "bilinear " << bilinear << " turned " << turned << " at " << x << "," << y;
        }
    }
  }
}

TEST(QuadRasterTest, DownscaledQuadSamplesTexelsUnderPixelCentres) {
  // 8 x 1 texture onto 4 pixels: centres at texel 1, 3, 5, 7.
  const Surface texture = FromPicture({"abcdefgh"});
  Surface s(4, 1);
  DrawTexturedQuad(s, texture, 0, 0, Box(0, 0, 4, 1), 255, WholeTarget(s));
  EXPECT_EQ(ToPicture(s), Picture({"bdfh"}));
}

TEST(QuadRasterTest, BilinearMinificationBlendsTheTwoMiddleTexels) {
  // A texture whose red rises by one per texel, shrunk by an even factor:
  // each pixel centre falls halfway between two texel centres, so it gets
  // their rounded mean (the upper one's value). The cases take the cached
  // path for a whole run, the cached path a chunk at a time, and the
  // general sampler (too many texels per run for a cache).
  struct Case {
    int texture_w, quad_w;
  };
  const Case cases[] = {{64, 32}, {1024, 256}, {1024, 16}};
  for (const Case& c : cases) {
    Surface texture(c.texture_w, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < c.texture_w; ++x) texture.Row(y)[x] = PixelRGB(x & 0xFF, 0, 0);
    Surface s(c.quad_w, 1);
    QuadDrawState state = WholeTarget(s);
    state.bilinear = true;
    DrawTexturedQuad(s, texture, 0, 0, Box(0, 0, static_cast<float>(c.quad_w), 1), 255, state);
    const int scale = c.texture_w / c.quad_w;
    for (int i = 0; i < c.quad_w; ++i) {
      const uint32_t left = static_cast<uint32_t>(scale * i + scale / 2 - 1) & 0xFF;
      EXPECT_EQ(s.Row(0)[i], PixelRGB(left + 1, 0, 0)) << c.texture_w << " onto " << c.quad_w << " at " << i;
    }
  }
}

// --- Blending ------------------------------------------------------------------

TEST(QuadRasterTest, AlphaAndAdditiveBlending) {
  struct Case {
    bool additive;
    int alpha;
    Pixel src, dst, expected;
  };
  const Case cases[] = {
      // (src * a + dst * (255 - a) + 127) / 255 per channel.
      {false, 0, PixelRGB(200, 100, 0), PixelRGB(50, 150, 255), PixelRGB(50, 150, 255)},
      {false, -7, PixelRGB(200, 100, 0), PixelRGB(50, 150, 255), PixelRGB(50, 150, 255)},
      {false, 1, PixelRGB(200, 100, 0), PixelRGB(50, 150, 255), PixelRGB(51, 150, 254)},
      {false, 128, PixelRGB(200, 100, 0), PixelRGB(50, 150, 255), PixelRGB(125, 125, 127)},
      {false, 255, PixelRGB(200, 100, 0), PixelRGB(50, 150, 255), PixelRGB(200, 100, 0)},
      {false, 300, PixelRGB(200, 100, 0), PixelRGB(50, 150, 255), PixelRGB(200, 100, 0)},
      // dst + (src * a + 127) / 255, saturating at 255.
      {true, 0, PixelRGB(100, 100, 255), PixelRGB(200, 10, 0), PixelRGB(200, 10, 0)},
      {true, 1, PixelRGB(100, 100, 255), PixelRGB(200, 10, 0), PixelRGB(200, 10, 1)},
      {true, 128, PixelRGB(100, 100, 255), PixelRGB(200, 10, 0), PixelRGB(250, 60, 128)},
      {true, 255, PixelRGB(100, 100, 255), PixelRGB(200, 10, 0), PixelRGB(255, 110, 255)},
      {true, 1000, PixelRGB(100, 100, 255), PixelRGB(200, 10, 0), PixelRGB(255, 110, 255)},
  };
  for (const Case& c : cases) {
    for (bool bilinear : {false, true}) {
      Surface texture(2, 2);
      FillRect(texture, Rect{0, 0, 2, 2}, c.src);
      // Wide enough for the vector loops and their tails.
      Surface s(11, 2);
      FillRect(s, Rect{0, 0, 11, 2}, c.dst);
      QuadDrawState state = WholeTarget(s);
      state.additive = c.additive;
      state.bilinear = bilinear;
      DrawTexturedQuad(s, texture, 0, 0, Box(0, 0, 11, 2), c.alpha, state);
      for (Pixel p : s.pixels) {
        EXPECT_EQ(p, c.expected) << "additive " << c.additive << " alpha " << c.alpha << " bilinear " << bilinear;
      }
    }
  }
}

TEST(QuadRasterTest, BlendingKeepsTopByteZero) {
  Surface texture(1, 1);
  texture.pixels[0] = 0xFF102030u;  // a stray top byte in the texture
  for (bool additive : {false, true}) {
    for (int alpha : {100, 255}) {
      Surface s(6, 1);
      QuadDrawState state = WholeTarget(s);
      state.additive = additive;
      DrawTexturedQuad(s, texture, 0, 0, Box(0, 0, 6, 1), alpha, state);
      for (Pixel p : s.pixels) EXPECT_EQ(p & 0xFF000000u, 0u) << additive << " " << alpha;
    }
  }
}

// --- Key colour ----------------------------------------------------------------

TEST(QuadRasterTest, KeyColourIsTransparent) {
  struct Case {
    Picture texture;
    bool has_key, bilinear;
    float width;  // of the quad; the texture's height is 1 pixel
    Picture expected;
  };
  const Case cases[] = {
      {{"akbk"}, true, false, 4, {"azbz"}},
      {{"akbk"}, false, false, 4, {"akbk"}},
      {{"akbk"}, true, true, 4, {"azbz"}},
      {{"akb"}, true, false, 6, {"aazzbb"}},
      // Bilinear: a key texel nearest to the sample point hides the pixel; a
      // key neighbour counts as the nearest texel, so no key colour bleeds in.
      {{"akb"}, true, true, 6, {"aazzbb"}},
      {{"akbkkkkkkkkkkkkkkkkkkkkb"}, true, false, 24, {"azbzzzzzzzzzzzzzzzzzzzzb"}},
  };
  for (const Case& c : cases) {
    const Surface texture = FromPicture(c.texture);
    const int w = static_cast<int>(c.width);
    Surface s(w, 1);
    FillRect(s, Rect{0, 0, w, 1}, CharPixel('z'));
    QuadDrawState state = WholeTarget(s);
    state.has_key = c.has_key;
    state.key = 0xAB000000u | kKey;  // only the low 24 bits count
    state.bilinear = c.bilinear;
    DrawTexturedQuad(s, texture, 0, 0, Box(0, 0, c.width, 1), 255, state);
    EXPECT_EQ(ToPicture(s), c.expected) << c.texture[0] << " key " << c.has_key << " bilinear " << c.bilinear;
  }
}

TEST(QuadRasterTest, BilinearKeyEdgeBlendsOnlyVisibleTexels) {
  // Texture a k / a a scaled 4x: the top-right quarter is transparent, and
  // the pixels next to it see only 'a', never the key's green.
  const Surface texture = FromPicture({"ak", "aa"});
  for (bool turned : {false, true}) {
    Surface s(8, 8);
    FillRect(s, Rect{0, 0, 8, 8}, CharPixel('z'));
    QuadDrawState state = WholeTarget(s);
    state.has_key = true;
    state.key = kKey;
    state.bilinear = true;
    // Turned by 90 degrees the walk across the texture runs along columns.
    const QuadCorners corners = turned ? Corners(8, 0, 8, 8, 0, 8, 0, 0) : Box(0, 0, 8, 8);
    DrawTexturedQuad(s, texture, 0, 0, corners, 255, state);
    Picture expected = {"aaaazzzz", "aaaazzzz", "aaaazzzz", "aaaazzzz",
                        "aaaaaaaa", "aaaaaaaa", "aaaaaaaa", "aaaaaaaa"};
    if (turned) expected = {"aaaaaaaa", "aaaaaaaa", "aaaaaaaa", "aaaaaaaa",
                            "aaaazzzz", "aaaazzzz", "aaaazzzz", "aaaazzzz"};
    EXPECT_EQ(ToPicture(s), expected) << turned;
  }
}

TEST(QuadRasterTest, RowAndGeneralPathsAgree) {
  // 16 x 16 textures scaled up (a speckled one, a third of it key colour,
  // and one of key-colour blocks): drawn axis-aligned the texture rows stay
  // constant along each run; turned by 90 degrees they change at every pixel.
  // Both must sample the same points the same way, so the turned picture is
  // the plain one turned. Opaque and blended, and with the plain quad's
  // columns (the turned one's rows) clipped to a width whose runs do not
  // split into whole groups of eight.
  constexpr int kSide = 16, kDrawn = 64;
  for (bool blocks : {false, true}) {
    Surface texture(kSide, kSide);
    uint32_t seed = 99;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const bool key = blocks ? ((x / 5 + y / 3) % 2 == 0) : (seed >> 29) < 3;
        texture.Row(y)[x] = key ? kKey : (seed >> 8) & 0xFFFFFF;
      }
    for (const int width : {kDrawn, 61}) {
      for (const uint32_t alpha : {200u, 255u}) {
        for (bool has_key : {false, true}) {
          for (bool bilinear : {false, true}) {
            Surface plain(kDrawn, kDrawn), turned(kDrawn, kDrawn);
            FillRect(plain, Rect{0, 0, kDrawn, kDrawn}, CharPixel('z'));
            FillRect(turned, Rect{0, 0, kDrawn, kDrawn}, CharPixel('z'));
            QuadDrawState state = WholeTarget(plain);
            state.has_key = has_key;
            state.key = kKey;
            state.bilinear = bilinear;
            const float d = kDrawn;
            state.clip = Rect{0, 0, width, kDrawn};
            DrawTexturedQuad(plain, texture, 0, 0, Box(0, 0, d, d), alpha, state);
            state.clip = Rect{0, 0, kDrawn, width};
            DrawTexturedQuad(turned, texture, 0, 0, Corners(d, 0, d, d, 0, d, 0, 0), alpha, state);
            int mismatches = 0, unchanged = 0;
            for (int y = 0; y < kDrawn; ++y)
              for (int x = 0; x < kDrawn; ++x) {
                mismatches += turned.Row(y)[x] != plain.Row(kDrawn - 1 - x)[y];
                unchanged += x < width && plain.Row(y)[x] == CharPixel('z');
              }
            const auto where = testing::Message() << "blocks " << blocks << " width " << width << " alpha " << alpha
                                                  << " key " << has_key << " bilinear " << bilinear;
            EXPECT_EQ(mismatches, 0) << where;
            EXPECT_EQ(unchanged > 0, has_key) << where;
          }
        }
      }
    }
  }
}

TEST(QuadRasterTest, QuadsAtTheirOwnSizeMatchTheTurnedGeneralPath) {
  // A texture at its own size on whole pixels (plain, mirrored either way or
  // both) samples texel centres on every row; turned by 90 degrees the same
  // quad walks the texture down a column at every pixel. Both must give the
  // same pixels, for every blend and with or without key and filtering. The
  // background is turned with the quad, so key holes are checked too.
  constexpr int kSide = 21, kSize = kSide + 6;
  Surface texture(kSide, kSide);
  uint32_t seed = 5;
  for (Pixel& t : texture.pixels) {
    seed = seed * 1664525u + 1013904223u;
    t = (seed >> 29) < 2 ? kKey : (seed >> 8) & 0xFFFFFF;
  }
  auto background = [](int x, int y) { return PixelRGB(static_cast<uint32_t>(x * 9), static_cast<uint32_t>(y * 7), 77); };
  const float d = kSide;
  struct Placement {
    const char* name;
    QuadCorners corners;
  } placements[] = {
      {"plain", Box(0, 0, d, d)},
      {"mirrored", Corners(d, 0, 0, 0, 0, d, d, d)},
      {"flipped", Corners(0, d, d, d, d, 0, 0, 0)},
      {"turned round", Corners(d, d, 0, d, 0, 0, d, 0)},
  };
  struct Blending {
    int alpha;
    bool additive;
  } blendings[] = {{255, false}, {130, false}, {255, true}, {90, true}};
  for (const Placement& pl : placements) {
    for (const Blending& b : blendings) {
      for (bool has_key : {false, true}) {
        for (bool bilinear : {false, true}) {
          Surface upright(kSize, kSize), turned(kSize, kSize);
          for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
              upright.Row(y)[x] = background(x, y);
              turned.Row(x)[kSize - 1 - y] = background(x, y);
            }
          QuadDrawState state = WholeTarget(upright);
          state.has_key = has_key;
          state.key = kKey;
          state.bilinear = bilinear;
          state.additive = b.additive;
          // Corners placed at (3, 2); turning maps (x, y) to (kSize - y, x).
          QuadCorners turn;
          for (int i = 0; i < 4; ++i) {
            turn.x[i] = static_cast<float>(kSize) - (pl.corners.y[i] + 2);
            turn.y[i] = pl.corners.x[i] + 3;
          }
          DrawTexturedQuad(upright, texture, 3, 2, pl.corners, b.alpha, state);
          DrawTexturedQuad(turned, texture, 0, 0, turn, b.alpha, state);
          int mismatches = 0, changed = 0;
          for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
              mismatches += turned.Row(x)[kSize - 1 - y] != upright.Row(y)[x];
              changed += upright.Row(y)[x] != background(x, y);
            }
          const std::string what = std::string(pl.name) + " alpha " + std::to_string(b.alpha) + " additive " +
                                   std::to_string(b.additive) + " key " + std::to_string(has_key) + " bilinear " +
                                   std::to_string(bilinear);
          EXPECT_EQ(mismatches, 0) << what;
          EXPECT_GT(changed, kSide * kSide / 2) << what;
        }
      }
    }
  }
}

// --- Clipping and bad input ----------------------------------------------------

TEST(QuadRasterTest, ClipRectangleIsRespected) {
  struct Case {
    Rect clip;
    Rect drawn;
  };
  const Case cases[] = {
      {{1, 2, 3, 2}, {1, 2, 3, 2}},
      {{-5, -5, 8, 8}, {0, 0, 3, 3}},
      {{4, 3, 100, 100}, {4, 3, 2, 3}},
      {{2, 2, 0, 3}, {0, 0, 0, 0}},
      {{3, 1, -2, 2}, {0, 0, 0, 0}},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 0, 0}},
      {{-1, -1, INT_MAX, INT_MAX}, {0, 0, 6, 6}},
      {{INT_MAX, 0, INT_MAX, 6}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (bool bilinear : {false, true}) {
      Surface s(6, 6);
      Surface one(1, 1);
      one.pixels[0] = PixelRGB(1, 0, 0);
      QuadDrawState state;
      state.clip = c.clip;
      state.additive = true;
      state.bilinear = bilinear;
      DrawTexturedQuad(s, one, -10, -10, Box(0, 0, 30, 30), 255, state);
      const Rect r = c.drawn;
      EXPECT_EQ(Counts(s), Expected(6, 6, [&](int x, int y) {
                  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                })) << c.clip.x << "," << c.clip.y << " " << c.clip.w << "x" << c.clip.h;
    }
  }
}

TEST(QuadRasterTest, UnusableCornersAreSafe) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float big = std::numeric_limits<float>::max();
  struct Case {
    const char* name;
    float x, y;
    QuadCorners corners;
    bool whole;  // covers the whole target exactly once; otherwise draws nothing
  };
  const Case cases[] = {
      {"all NaN", 0, 0, Corners(nan, nan, nan, nan, nan, nan, nan, nan), false},
      {"NaN position", nan, 0, Box(0, 0, 8, 8), false},
      {"infinite position", 0, -inf, Box(0, 0, 8, 8), false},
      {"infinite corners", 0, 0, Box(-inf, -inf, inf, inf), false},
      {"largest floats", 0, 0, Box(-big, -big, big, big), false},
      {"far away", 1e9f, 1e9f, Box(0, 0, 8, 8), false},
      {"huge but usable", 0, 0, Box(-1e6f, -1e6f, 1e6f, 1e6f), true},
      {"a sliver", 0, 0, Corners(0, 1, 8, 1.001f, 8, 1.002f, 0, 1.001f), false},
      {"zero size", 3, 3, Box(0, 0, 0, 0), false},
      {"a line", 3, 3, Box(0, 0, 5, 0), false},
  };
  for (const Case& c : cases) {
    for (bool bilinear : {false, true}) {
      Surface s(8, 8);
      DrawCount(s, c.corners, c.x, c.y, bilinear);
      EXPECT_EQ(Counts(s), Expected(8, 8, [&](int, int) { return c.whole; })) << c.name;
    }
  }
}

TEST(QuadRasterTest, SliverWithExtremeTextureStepIsSafe) {
  // One pixel centre inside a triangle a few 1/256 pixel tall: the texture
  // coordinates change by thousands of texels per pixel.
  Surface texture(64, 64);
  for (size_t i = 0; i < texture.pixels.size(); ++i) texture.pixels[i] = static_cast<Pixel>(i * 2654435761u) & 0xFFFFFF;
  for (bool bilinear : {false, true}) {
    Surface s(8, 8);
    QuadDrawState state = WholeTarget(s);
    state.bilinear = bilinear;
    DrawTexturedQuad(s, texture, 0, 0, Corners(0.4f, 3.49f, 7.9f, 3.5f, 7.9f, 3.51f, 0.4f, 3.505f), 255, state);
    int drawn = 0;
    for (Pixel p : s.pixels) drawn += p != 0;
    EXPECT_LE(drawn, 8);
  }
}

TEST(QuadRasterTest, EmptySurfacesDrawNothing) {
  Surface empty;
  Surface s(4, 4);
  DrawTexturedQuad(s, empty, 0, 0, Box(0, 0, 4, 4), 255, WholeTarget(s));
  EXPECT_EQ(Counts(s), Picture(4, "...."));
  Surface one(1, 1);
  QuadDrawState state;
  state.clip = Rect{0, 0, 4, 4};
  DrawTexturedQuad(empty, one, 0, 0, Box(0, 0, 4, 4), 255, state);
  EXPECT_TRUE(empty.pixels.empty());
}

}  // namespace
}  // namespace kalv
