// The 2D pixel loops against tiny pictures: every test draws onto a few
// pixels and compares the whole surface with an expected picture written as
// text, one character per pixel.
#include "platform/render/raster2d.h"

#include <gtest/gtest.h>

#include "tests/text_picture.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalv {
namespace {

// A new surface reads as all zero pixels, which the expected pictures write as dots, so a dot in a
// result means that nothing was drawn there.
Surface Blank(int w, int h) { return Surface(w, h); }

// All sixteen letters differ, so a wrong row, a wrong column or a mirrored copy shows up as a
// wrong letter and not just as a wrong shape.
const Picture kSprite = {"abcd", "efgh", "ijkl", "mnop"};

// --- ClipToSurface -------------------------------------------------------------

struct ClipCase {
  Rect in;
  // An intersection without pixels is expected as exactly {0, 0, 0, 0}, not as a zero size at some
  // other position.
  Rect out;
};

// On the 6 x 4 surface {4, 2, 10, 10} keeps columns 4-5 and rows 2-3, giving {4, 2, 2, 2}, and {0,
// -7, 6, 8} covers rows -7 to 0 and so keeps one row. The INT_MAX cases need edges worked out in
// more than 32 bits: INT_MAX + INT_MAX does not fit an int, while INT_MIN + INT_MAX is -1 and ends
// left of the surface.
TEST(Raster2DTest, ClipToSurfaceIntersects) {
  const ClipCase cases[] = {
      {{1, 1, 2, 2}, {1, 1, 2, 2}},
      {{-3, 0, 5, 2}, {0, 0, 2, 2}},
      {{4, 2, 10, 10}, {4, 2, 2, 2}},
      {{0, -7, 6, 8}, {0, 0, 6, 1}},
      {{6, 0, 1, 1}, {0, 0, 0, 0}},
      {{0, 4, 1, 1}, {0, 0, 0, 0}},
      {{1, 1, -2, 2}, {0, 0, 0, 0}},
      {{1, 1, 2, -2}, {0, 0, 0, 0}},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 0, 0}},
      {{-5, -5, INT_MAX, INT_MAX}, {0, 0, 6, 4}},
      {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {0, 0, 0, 0}},
      {{2, 1, INT_MIN, 3}, {0, 0, 0, 0}},
  };
  const Surface s = Blank(6, 4);
  for (const ClipCase& c : cases) {
    const Rect r = ClipToSurface(s, c.in);
    EXPECT_EQ(r.x, c.out.x) << c.in.x << "," << c.in.y << " " << c.in.w << "x" << c.in.h;
    EXPECT_EQ(r.y, c.out.y) << c.in.x << "," << c.in.y << " " << c.in.w << "x" << c.in.h;
    EXPECT_EQ(r.w, c.out.w) << c.in.x << "," << c.in.y << " " << c.in.w << "x" << c.in.h;
    EXPECT_EQ(r.h, c.out.h) << c.in.x << "," << c.in.y << " " << c.in.w << "x" << c.in.h;
  }
}

// --- FillRect ------------------------------------------------------------------

struct FillCase {
  Rect r;
  Picture expected;
};

// {-2, 0, 3, 2} covers columns -2 to 0, so only column 0 is painted. A negative size paints
// nothing here, whereas StretchBlit takes it as mirroring. {5, 2, INT_MAX, INT_MAX} has a right
// edge beyond the int range and must still paint the corner pixel.
TEST(Raster2DTest, FillRectClipsAtEveryEdge) {
  const FillCase cases[] = {
      {{1, 1, 2, 1}, {"......", ".aa...", "......"}},
      {{-2, 0, 3, 2}, {"a.....", "a.....", "......"}},
      {{4, 1, 5, 5}, {"......", "....aa", "....aa"}},
      {{0, -1, 6, 2}, {"aaaaaa", "......", "......"}},
      {{6, 0, 2, 2}, {"......", "......", "......"}},
      {{0, 3, 2, 2}, {"......", "......", "......"}},
      {{3, 1, -2, -1}, {"......", "......", "......"}},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {"......", "......", "......"}},
      {{-1, -1, INT_MAX, INT_MAX}, {"aaaaaa", "aaaaaa", "aaaaaa"}},
      {{INT_MAX, 0, INT_MAX, 3}, {"......", "......", "......"}},
      {{5, 2, INT_MAX, INT_MAX}, {"......", "......", ".....a"}},
  };
  for (const FillCase& c : cases) {
    Surface s = Blank(6, 3);
    FillRect(s, c.r, CharPixel('a'));
    EXPECT_EQ(ToPicture(s), c.expected) << c.r.x << "," << c.r.y << " " << c.r.w << "x" << c.r.h;
  }
}

TEST(Raster2DTest, FillRectKeepsTopByteZero) {
  // Long enough for the vector loop and its tails.
  for (int w : {1, 3, 4, 5, 17, 37}) {
    // The fill starts at column 1 and its widest run ends at column 37, so column 0 and columns
    // 38-39 stay as guards against writes outside the rectangle.
    Surface s = Blank(40, 1);
    FillRect(s, Rect{1, 0, w, 1}, 0xAB123456u);
    // Colour 0xAB123456 must be stored as 0x123456. The zeros expected on both sides catch a tail
    // loop that writes one pixel too many.
    for (int x = 0; x < 40; ++x) EXPECT_EQ(s.Row(0)[x], (x >= 1 && x <= w) ? 0x123456u : 0u) << w << " " << x;
  }
}

// --- Blits ---------------------------------------------------------------------

struct BlitCase {
  // The target position where the corner of src lands, even if that corner lies outside the
  // sprite.
  int x, y;
  Rect src;
  Picture expected;
};

// For {-1, -1, 3, 3} placed at 0,0 the rectangle's corner lands on 0,0, so sprite pixel 0,0 lands
// on 1,1 and only "ab" and "ef" are inside. In the far-left case at x = -2147483637 sprite column
// 0 lands at -2147483637 + 2147483638 = 1, hence ".abcd."; with x = 0 it would land far to the
// right. The differences have to be taken without int overflow for this to hold.
TEST(Raster2DTest, BlitOpaqueClipsSourceAndDestination) {
  const BlitCase cases[] = {
      {1, 1, {0, 0, 4, 4}, {"......", ".abcd.", ".efgh.", ".ijkl.", ".mnop."}},
      {-2, 0, {0, 0, 4, 4}, {"cd....", "gh....", "kl....", "op....", "......"}},
      {4, 1, {0, 0, 4, 4}, {"......", "....ab", "....ef", "....ij", "....mn"}},
      {0, -3, {0, 0, 4, 4}, {"mnop..", "......", "......", "......", "......"}},
      {2, 3, {0, 0, 4, 4}, {"......", "......", "......", "..abcd", "..efgh"}},
      {6, 0, {0, 0, 4, 4}, {"......", "......", "......", "......", "......"}},
      {0, -4, {0, 0, 4, 4}, {"......", "......", "......", "......", "......"}},
      // A part of the sprite, and a source rectangle sticking out of it: the
      // pixels keep their place relative to the rectangle's corner.
      {0, 0, {1, 2, 2, 2}, {"jk....", "no....", "......", "......", "......"}},
      {0, 0, {-1, -1, 3, 3}, {"......", ".ab...", ".ef...", "......", "......"}},
      {0, 0, {3, 3, 4, 4}, {"p.....", "......", "......", "......", "......"}},
      {1, 1, {0, 0, -4, 4}, {"......", "......", "......", "......", "......"}},
      {1, 1, {0, 0, 4, 0}, {"......", "......", "......", "......", "......"}},
      {INT_MAX, INT_MAX, {0, 0, 4, 4}, {"......", "......", "......", "......", "......"}},
      {INT_MIN, INT_MIN, {0, 0, 4, 4}, {"......", "......", "......", "......", "......"}},
      {0, 0, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {"......", "......", "......", "......", "......"}},
      // A source rectangle reaching from far left into the sprite, placed so
      // that the sprite's own columns land back on the target.
      {0, 0, {-2147483638, 0, INT_MAX, INT_MAX}, {"......", "......", "......", "......", "......"}},
      {-2147483637, 0, {-2147483638, 0, INT_MAX, INT_MAX}, {".abcd.", ".efgh.", ".ijkl.", ".mnop.", "......"}},
      {INT_MAX, 0, {INT_MAX, 0, 4, 4}, {"......", "......", "......", "......", "......"}},
  };
  const Surface sprite = FromPicture(kSprite);
  for (const BlitCase& c : cases) {
    Surface s = Blank(6, 5);
    BlitOpaque(s, c.x, c.y, sprite, c.src);
    EXPECT_EQ(ToPicture(s), c.expected) << c.x << "," << c.y << " src " << c.src.x << "," << c.src.y;
  }
}

// The letter k stands for the key colour, so the target's dots remain wherever the sprite has a k.
// Placing the sprite at -1,-1 and taking the part {1, 1, 3, 2} at 0,0 give the same picture, since
// both shift the sprite by one row and one column and the last row is all key.
TEST(Raster2DTest, BlitKeyedSkipsKeyPixels) {
  const Picture sprite_rows = {"akka", "kbbk", "kccd", "kkkk"};
  const BlitCase cases[] = {
      {1, 0, {0, 0, 4, 4}, {".a..a.", "..bb..", "..ccd.", "......"}},
      {-1, -1, {0, 0, 4, 4}, {"bb....", "ccd...", "......", "......"}},
      {3, 2, {0, 0, 4, 4}, {"......", "......", "...a..", "....bb"}},
      {0, 0, {1, 1, 3, 2}, {"bb....", "ccd...", "......", "......"}},
      {0, 0, {0, 0, INT_MIN, 4}, {"......", "......", "......", "......"}},
  };
  Surface sprite = FromPicture(sprite_rows);
  for (const BlitCase& c : cases) {
    Surface s = Blank(6, 4);
    BlitKeyed(s, c.x, c.y, sprite, c.src, kKey);
    EXPECT_EQ(ToPicture(s), c.expected) << c.x << "," << c.y;
  }
}

TEST(Raster2DTest, BlitKeyedComparesLowTwentyFourBits) {
  // Wide enough for the vector loop: key pixels carrying a top byte are still
  // key pixels, and the key's own top byte is ignored too.
  Surface sprite(9, 1);
  for (int x = 0; x < 9; ++x) sprite.Row(0)[x] = (x % 3 == 0) ? (0x7F000000u | kKey) : CharPixel('a');
  Surface s(9, 1);
  // The target is filled first because on a blank one a loop that wrote zero for key pixels would
  // look right. The z at columns 0, 3 and 6 proves that the old pixels were kept.
  FillRect(s, Rect{0, 0, 9, 1}, CharPixel('z'));
  BlitKeyed(s, 0, 0, sprite, Rect{0, 0, 9, 1}, 0x01000000u | kKey);
  EXPECT_EQ(ToPicture(s), Picture({"zaazaazaa"}));
}

TEST(Raster2DTest, BlitKeyedNarrowSlices) {
  // Slices one to three columns wide (wave scrollers draw one-pixel columns),
  // with key pixels carrying a top byte and pixels whose top byte must go.
  Surface sprite = FromPicture({"akbc", "dkke", "kfgk"});
  // This pixel is a k, so it must still be skipped: the slice of column 1 shows only the f of its
  // last row.
  sprite.Row(0)[1] |= 0x5A000000u;
  sprite.Row(1)[0] |= 0x33000000u;
  struct Slice {
    int x, y;
    Rect src;
    Picture expected;
  } slices[] = {
      {0, 0, {1, 0, 1, 3}, {"......", "......", "f....."}},
      {2, 1, {0, 0, 1, 3}, {"......", "..a...", "..d..."}},
      {4, 0, {2, 0, 2, 3}, {"....bc", ".....e", "....g."}},
      {3, -1, {0, 0, 3, 3}, {"...d..", "....fg", "......"}},
      {5, 0, {0, 0, 3, 3}, {".....a", ".....d", "......"}},
  };
  // The last slice is three columns wide but starts at column 5 of 6, so clipping leaves one
  // column of it: a, d and a skipped key pixel.
  for (const Slice& c : slices) {
    Surface s = Blank(6, 3);
    BlitKeyed(s, c.x, c.y, sprite, c.src, kKey);
    EXPECT_EQ(ToPicture(s), c.expected) << c.x << "," << c.y << " width " << c.src.w;
  }
}

// Source and destination overlap by one row and one column. A plain forward copy would write a to
// 1,1 and then read it back for 2,2, where the old pixel e is expected. No letter here is the key
// k, so both blits must give the same picture.
TEST(Raster2DTest, BlitWithinOneSurfaceReadsTheOldPixels) {
  for (bool keyed : {false, true}) {
    Surface s = FromPicture({"abc.", "def.", "ghi.", "...."});
    if (keyed) {
      BlitKeyed(s, 1, 1, s, Rect{0, 0, 3, 3}, kKey);
    } else {
      BlitOpaque(s, 1, 1, s, Rect{0, 0, 3, 3});
    }
    EXPECT_EQ(ToPicture(s), Picture({"abc.", "dabc", "gdef", ".ghi"})) << keyed;
  }
}

// --- StretchBlit ---------------------------------------------------------------

struct StretchCase {
  // With a negative w, x is the rightmost column and the rectangle runs to the left of it: x = 3
  // and w = -2 cover columns 3 and 2. Negative h works the same way from y upwards.
  int x, y, w, h;
  Picture src;
  Picture expected;
};

// The source column is the one under the target pixel's centre. Two columns over three pixels put
// the centres at 0.33, 1.0 and 1.67, giving "abb", so a centre right on a seam takes the later
// column. Four rows squeezed into one sample at 0.5 * 4 = 2, the row "ijkl". INT_MIN as a size has
// no positive counterpart in an int, so its length needs a wider type.
TEST(Raster2DTest, StretchBlitSamplesPixelCentres) {
  const StretchCase cases[] = {
      {0, 0, 4, 4, {"ab", "cd"}, {"aabb", "aabb", "ccdd", "ccdd"}},
      {1, 1, 2, 2, kSprite, {"....", ".fh.", ".np.", "...."}},
      {0, 0, 4, 1, kSprite, {"ijkl", "....", "....", "...."}},
      {0, 0, 3, 4, {"ab", "cd"}, {"abb.", "abb.", "cdd.", "cdd."}},
      // Mirrored: the rectangle runs leftwards from x or upwards from y.
      {3, 0, -4, 4, kSprite, {"dcba", "hgfe", "lkji", "ponm"}},
      {0, 3, 4, -4, kSprite, {"mnop", "ijkl", "efgh", "abcd"}},
      {3, 3, -4, -4, kSprite, {"ponm", "lkji", "hgfe", "dcba"}},
      {3, 1, -2, 2, {"ab", "cd"}, {"....", "..ba", "..dc", "...."}},
      // Clipped at each side.
      {-2, 0, 4, 4, kSprite, {"cd..", "gh..", "kl..", "op.."}},
      {2, -2, 4, 4, kSprite, {"..ij", "..mn", "....", "...."}},
      {1, 0, -4, 4, kSprite, {"ba..", "fe..", "ji..", "nm.."}},
      {0, 0, 0, 4, kSprite, {"....", "....", "....", "...."}},
      {0, 0, 4, 0, kSprite, {"....", "....", "....", "...."}},
      {INT_MIN, INT_MIN, INT_MIN, INT_MIN, kSprite, {"....", "....", "....", "...."}},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, kSprite, {"....", "....", "....", "...."}},
  };
  for (const StretchCase& c : cases) {
    Surface s = Blank(4, 4);
    StretchBlit(s, c.x, c.y, c.w, c.h, FromPicture(c.src));
    EXPECT_EQ(ToPicture(s), c.expected) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

TEST(Raster2DTest, StretchBlitHugeRectangleShowsItsMiddle) {
  // A 2 x 2 picture stretched over 2^31 - 1 pixels each way, placed so that
  // the target sees the seam between its four pixels.
  Surface s = Blank(4, 4);
  // Half is 1073741823, so target column 2 has offset half and its centre lies exactly on the
  // seam, which goes to the second source column. Column 1 still lies before it, hence "aabb".
  // Rounding the scale even slightly would move the seam.
  const int half = INT_MAX / 2;  // the seam lies at offset half + 1/2
  StretchBlit(s, -half + 2, -half + 2, INT_MAX, INT_MAX, FromPicture({"ab", "cd"}));
  EXPECT_EQ(ToPicture(s), Picture({"aabb", "aabb", "ccdd", "ccdd"}));
}

// Mirroring reads pixels that the same pass has already replaced: done naively from left to right,
// "abcd" would become "dccd". The result is right only if the old pixels are read throughout.
TEST(Raster2DTest, StretchBlitFlipsASurfaceInPlace) {
  struct Flip {
    int x, y, w, h;
    Picture expected;
  };
  const Flip flips[] = {
      {3, 0, -4, 4, {"dcba", "hgfe", "lkji", "ponm"}},
      {0, 3, 4, -4, {"mnop", "ijkl", "efgh", "abcd"}},
      {3, 3, -4, -4, {"ponm", "lkji", "hgfe", "dcba"}},
  };
  for (const Flip& f : flips) {
    Surface s = FromPicture(kSprite);
    StretchBlit(s, f.x, f.y, f.w, f.h, s);
    EXPECT_EQ(ToPicture(s), f.expected) << f.w << "x" << f.h;
  }
}

// --- Lines ---------------------------------------------------------------------

struct LineCase {
  // Both end points belong to the line. The Plot test reuses this type for single positions and
  // reads only x1 and y1.
  int x1, y1, x2, y2;
};

// A line has one pixel per step of its longer axis, both end points, and
// every pixel within half a pixel of the ideal line.
TEST(Raster2DTest, DrawLineCoversEveryOctantWithEndPoints) {
  // The first eight lines leave the centre in the eight octants. After them come horizontal,
  // vertical and diagonal lines, a single point (4,4 to 4,4) and lines that start at the border.
  const LineCase cases[] = {
      {4, 4, 8, 6}, {4, 4, 8, 2}, {4, 4, 6, 8}, {4, 4, 2, 8}, {4, 4, 0, 6}, {4, 4, 0, 2},
      {4, 4, 6, 0}, {4, 4, 2, 0}, {4, 4, 8, 4}, {4, 4, 4, 8}, {0, 0, 8, 8}, {8, 0, 0, 8},
      {1, 2, 8, 5}, {7, 8, 0, 1}, {3, 0, 5, 8}, {4, 4, 4, 4}, {0, 8, 8, 7}, {8, 3, 1, 5},
  };
  for (const LineCase& c : cases) {
    Surface s = Blank(9, 9);
    const Pixel colour = CharPixel('a');
    DrawLine(s, c.x1, c.y1, c.x2, c.y2, colour);
    const int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const int steps = std::max(std::abs(dx), std::abs(dy));
    int count = 0;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) {
        if (s.Row(y)[x] != colour) continue;
        ++count;
        // A single point has no direction, and the division below would be 0 / 0. Its pixel is
        // counted before the skip, so the count of steps + 1 = 1 is still checked.
        if (steps == 0) continue;
        // Distance along the minor axis from the ideal line.
        const double t = x_major ? double(x - c.x1) / dx : double(y - c.y1) / dy;
        // For 4,4 to 8,6 the pixel at x = 5 has t = 0.25 and an ideal y of 4.5, so y = 4 and y = 5
        // are both exactly half a pixel off. The limit of 0.5 therefore has to include equality.
        const double off = x_major ? y - (c.y1 + t * dy) : x - (c.x1 + t * dx);
        EXPECT_GE(t, 0.0);
        EXPECT_LE(t, 1.0);
        EXPECT_LE(std::fabs(off), 0.5) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " at " << x << "," << y;
      }
    EXPECT_EQ(count, steps + 1) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    EXPECT_EQ(s.Row(c.y1)[c.x1], colour);
    EXPECT_EQ(s.Row(c.y2)[c.x2], colour);
    // Drawn backwards the line covers the same pixels.
    Surface back = Blank(9, 9);
    // Where the ideal line runs midway between two pixels, the choice must not depend on which end
    // comes first, or the two directions would differ.
    DrawLine(back, c.x2, c.y2, c.x1, c.y1, colour);
    EXPECT_EQ(ToPicture(back), ToPicture(s)) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
  }
}

// These pictures pin down the ties that the half-pixel limit leaves open. From 0,0 to 4,2 the
// ideal y at x = 1 is 0.5 and is drawn at 0, and at x = 3 it is 1.5 and drawn at 1. From 1,4 to
// 2,0 the ideal x at y = 2 is 1.5 and is drawn at 2.
TEST(Raster2DTest, DrawLinePictures) {
  struct Case {
    LineCase line;
    Picture expected;
  };
  const Case cases[] = {
      {{0, 0, 4, 2}, {"aa...", "..aa.", "....a", ".....", "....."}},
      {{4, 0, 0, 4}, {"....a", "...a.", "..a..", ".a...", "a...."}},
      {{1, 4, 2, 0}, {"..a..", "..a..", "..a..", ".a...", ".a..."}},
  };
  for (const Case& c : cases) {
    Surface s = Blank(5, 5);
    DrawLine(s, c.line.x1, c.line.y1, c.line.x2, c.line.y2, CharPixel('a'));
    EXPECT_EQ(ToPicture(s), c.expected) << c.line.x1 << "," << c.line.y1 << "-" << c.line.x2 << "," << c.line.y2;
  }
}

// Clipping must not bend a line: the visible pixels are those of the whole line. INT_MAX - INT_MIN
// does not fit an int, and walking such a line pixel by pixel would take about 4 billion steps.
// The line from INT_MAX, INT_MIN to INT_MIN, INT_MAX runs along x + y = -1 and just misses the
// target, while -2,5 to 5,-2 runs along x + y = 3 and crosses it.
TEST(Raster2DTest, DrawLineClipsHugeLines) {
  struct Case {
    LineCase line;
    Picture expected;
  };
  const Case cases[] = {
      {{-1000000, 2, 1000000, 2}, {"....", "....", "aaaa", "...."}},
      {{1, INT_MIN, 1, INT_MAX}, {".a..", ".a..", ".a..", ".a.."}},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {"a...", ".a..", "..a.", "...a"}},
      {{INT_MAX, INT_MIN, INT_MIN, INT_MAX}, {"....", "....", "....", "...."}},
      {{-5, -5, -1, -1}, {"....", "....", "....", "...."}},
      {{4, 0, 9, 3}, {"....", "....", "....", "...."}},
      {{-2, 5, 5, -2}, {"...a", "..a.", ".a..", "a..."}},
      {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {"....", "....", "....", "...."}},
  };
  for (const Case& c : cases) {
    Surface s = Blank(4, 4);
    DrawLine(s, c.line.x1, c.line.y1, c.line.x2, c.line.y2, CharPixel('a'));
    EXPECT_EQ(ToPicture(s), c.expected) << c.line.x1 << "," << c.line.y1 << "-" << c.line.x2 << "," << c.line.y2;
  }
}

// --- Circles -------------------------------------------------------------------

struct CircleCase {
  // The centre is a corner between pixels, not a pixel: radius 1 around 4,3 covers columns 3-4 and
  // rows 2-3.
  int cx, cy, r;
  bool filled;
  Picture expected;
};

// The expected discs hold the pixels whose centres lie within the radius. With radius 2, a pixel
// 0.5 across and 1.5 down has squared distance 2.5 and is in, while 1.5 and 1.5 give 4.5, more
// than 4, and are out. The outline keeps the disc pixels that have a neighbour outside the disc
// above, below or beside them. The target's edge is no such boundary: around 8,6 the pixel 7,5
// stays blank.
TEST(Raster2DTest, DrawCircleAroundPixelCorner) {
  const CircleCase cases[] = {
      {4, 4, 0, true, {"........", "........", "........", "........", "........", "........"}},
      {4, 4, -3, false, {"........", "........", "........", "........", "........", "........"}},
      {4, 3, 1, true, {"........", "........", "...aa...", "...aa...", "........", "........"}},
      {4, 3, 1, false, {"........", "........", "...aa...", "...aa...", "........", "........"}},
      {4, 3, 2, true, {"........", "...aa...", "..aaaa..", "..aaaa..", "...aa...", "........"}},
      {4, 3, 2, false, {"........", "...aa...", "..a..a..", "..a..a..", "...aa...", "........"}},
      {4, 3, 3, false, {"..aaaa..", ".a....a.", ".a....a.", ".a....a.", ".a....a.", "..aaaa.."}},
      {4, 3, 3, true, {"..aaaa..", ".aaaaaa.", ".aaaaaa.", ".aaaaaa.", ".aaaaaa.", "..aaaa.."}},
      // Clipped at the edges.
      {0, 0, 2, true, {"aa......", "a.......", "........", "........", "........", "........"}},
      {8, 6, 2, false, {"........", "........", "........", "........", ".......a", "......a."}},
      {4, -1, 2, false, {"...aa...", "........", "........", "........", "........", "........"}},
      {-10, 3, 2, true, {"........", "........", "........", "........", "........", "........"}},
      // Huge radii: the target lies inside the disc, so the outline misses it.
      {0, 0, INT_MAX, true, {"aaaaaaaa", "aaaaaaaa", "aaaaaaaa", "aaaaaaaa", "aaaaaaaa", "aaaaaaaa"}},
      {0, 0, INT_MAX, false, {"........", "........", "........", "........", "........", "........"}},
      {INT_MIN, INT_MIN, INT_MAX, true, {"........", "........", "........", "........", "........", "........"}},
      {INT_MAX, INT_MAX, INT_MAX, false, {"........", "........", "........", "........", "........", "........"}},
  };
  for (const CircleCase& c : cases) {
    Surface s = Blank(8, 6);
    DrawCircle(s, c.cx, c.cy, c.r, CharPixel('a'), c.filled);
    EXPECT_EQ(ToPicture(s), c.expected) << c.cx << "," << c.cy << " r " << c.r << " filled " << c.filled;
  }
}

TEST(Raster2DTest, DrawCircleOutlineOfHugeCircleCrossesTarget) {
  // Radius 2^30 around a corner 2^30 - 1 pixels to the left of x = 0: the
  // rightmost pixels of the disc near its middle rows are those at x = 0.
  Surface s = Blank(4, 3);
  // The disc's right edge is at -(2^30) + 1 + 2^30 = 1, so column 0 is the last one inside it, in
  // all three rows. The squared radius is 2^60, and distances must stay exact at that size to tell
  // column 0 from column 1.
  DrawCircle(s, -(1 << 30) + 1, 1, 1 << 30, CharPixel('a'), false);
  EXPECT_EQ(ToPicture(s), Picture({"a...", "a...", "a..."}));
}

// --- Plot ----------------------------------------------------------------------

TEST(Raster2DTest, PlotIgnoresPositionsOutside) {
  // The first four positions lie one step outside the 3 x 2 surface, one for each side.
  const LineCase points[] = {{-1, 0, 0, 0}, {0, -1, 0, 0}, {3, 0, 0, 0}, {0, 2, 0, 0},
                             {INT_MIN, INT_MIN, 0, 0}, {INT_MAX, INT_MAX, 0, 0}};
  for (const LineCase& p : points) {
    Surface s = Blank(3, 2);
    Plot(s, p.x1, p.y1, CharPixel('a'));
    EXPECT_EQ(ToPicture(s), Picture({"...", "..."})) << p.x1 << "," << p.y1;
  }
  Surface s = Blank(3, 2);
  // Position 2,1 is the last one inside, which shows that the bounds do not cut off the final
  // column or row. The colour's top byte must not change the pixel that the picture shows.
  Plot(s, 2, 1, 0xFF000000u | CharPixel('a'));
  EXPECT_EQ(ToPicture(s), Picture({"...", "..a"}));
}

}  // namespace
}  // namespace kalv
