// Letters on a figure-eight (layer 18) and on a path (layer 21).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/figure_eight_letters.h"
#include "effects/path_letters.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"
#include "tests/text_fixtures.h"

namespace kalv {
namespace {

struct FigureEightTest : ::testing::Test {
  Engine e;
  FigureEight& s = StateOf<FigureEight>(e);

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 640, 480));
    PutBytes(e.demo, slot::CharsetB.offset, EncodePng(CellSheet(16, 4)));
  }
  struct Params {
    int32_t folded = 0, charset = 1, turn = 0, ramp = 0, size = 0, divisor = 180, spacing = 1;
    int32_t cx = 320, cy = 240;
    float xa = 100.0f, ya = 50.0f;
    std::string text = "ABC";
  };
  void Prepare(const Params& q) {
    namespace f = field::Layer18Params;
    SetField(e.demo, f::Folded, q.folded);
    SetField(e.demo, f::CharacterSet, q.charset);
    SetField(e.demo, f::TurnMode, q.turn);
    SetField(e.demo, f::AlphaRamp, q.ramp);
    SetField(e.demo, f::SizeMode, q.size);
    SetField(e.demo, f::SpeedDivisor, q.divisor);
    SetField(e.demo, f::Spacing, q.spacing);
    SetField(e.demo, f::CentreX, q.cx);
    SetField(e.demo, f::CentreY, q.cy);
    SetField(e.demo, f::XAmplitude, q.xa);
    SetField(e.demo, f::YAmplitude, q.ya);
    std::span<uint8_t> t = e.demo.SlotBytes(slot::Layer18ParamsMore);
    std::fill(t.begin(), t.end(), uint8_t{0});
    std::copy(q.text.begin(), q.text.begin() + static_cast<long>(std::min<size_t>(q.text.size(), t.size())), t.begin());
    PrepareFigureEight(e, s);
  }
};

TEST_F(FigureEightTest, LetterCentresAtFrame50) {
  Params q;
  q.text = "ABCDE";
  q.spacing = 2;
  Prepare(q);
  ASSERT_EQ(s.Last, 4);
  // Letter 0 carries the last character.
  EXPECT_EQ(s.Letters[0].Quad != s.Letters[4].Quad, true);
  for (int f = 0; f < 50; ++f) DrawFigureEight(e, s);
  // Frame 50 draws at the angle after 49 steps of 2 pi / 180, from the
  // start angle 2 pi - 2 pi i / (n x spacing); in single precision.
  for (int i = 0; i <= 4; ++i) {
    float a = 6.2831855f - 6.2831855f * static_cast<float>(i) / 8.0f;
    for (int k = 0; k < 49; ++k) {
      a -= 6.2831855f / 180.0f;
      if (a < 0) a = 6.2831855f;
    }
    const float xa = 100.0f * 3.1415927f, ya = 50.0f * 3.1415927f;
    EXPECT_EQ(s.Letters[static_cast<size_t>(i)].X, static_cast<int32_t>(std::nearbyint(std::sin(a) * xa + 320.0f))) << i;
    EXPECT_EQ(s.Letters[static_cast<size_t>(i)].Y,
              static_cast<int32_t>(std::nearbyint(std::cos(a) * std::sin(a) * ya + 240.0f)))
        << i;
  }
  // Letter 0 has gone 49 / 180 of a lap: sin = -0.990, cos x sin = 0.138.
  EXPECT_EQ(s.Letters[0].X, 9);
  EXPECT_EQ(s.Letters[0].Y, 262);
  // And the letter is drawn there: its glyph cell's colour at its centre.
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0);
  s.fader = Fader{0, 255, 255};
  SetQuadFiltering(e.platform, false);
  DrawFigureEight(e, s);
  const FigureEightLetter& l = s.Letters[0];
  EXPECT_EQ(e.platform.back_buffer.At(l.X + 1, l.Y + 1), CellPixel(CellOf('E')));
}

TEST_F(FigureEightTest, FoldedCentreAndSpan) {
  Params q;
  q.folded = 1;
  q.text = "AB";
  Prepare(q);
  EXPECT_EQ(s.CentreX, 163);
  int lo = 10000, hi = -10000;
  for (int f = 0; f < 200; ++f) {
    DrawFigureEight(e, s);
    lo = std::min(lo, s.Letters[0].X);
    hi = std::max(hi, s.Letters[0].X);
  }
  EXPECT_EQ(lo, 163);
  EXPECT_EQ(hi, 477);
}

TEST_F(FigureEightTest, OneLapIn180Frames) {
  Params q;
  Prepare(q);
  const float start = s.Letters[1].Angle;
  DrawFigureEight(e, s);
  EXPECT_NEAR(start - s.Letters[1].Angle, 3.1415927f / 90.0f, 1e-6f);
}

TEST_F(FigureEightTest, EdgesOfTheTextAndSpacing) {
  struct Case {
    std::string text;
    int32_t spacing, charset;
    int32_t last;
  } cases[] = {
      {"", 1, 1, -1},                      // no letters
      {"A", 1, 1, 0},                      // one letter: angle 2 pi
      {"ABC", 0, 1, 2},                    // spacing 0: all at 2 pi, not NaN
      {std::string(60, 'X'), 1, 1, 48},    // 60 bytes without an end: 49 letters
      {"ABC", 1, 3, -1},                   // no character set: no letters
  };
  for (const Case& c : cases) {
    Params q;
    q.text = c.text;
    q.spacing = c.spacing;
    q.charset = c.charset;
    q.ramp = 1;
    Prepare(q);
    EXPECT_EQ(s.Last, c.last) << c.text.size();
    for (const FigureEightLetter& l : s.Letters) {
      EXPECT_FALSE(std::isnan(l.Angle));
      if (c.spacing == 0 || c.last == 0) {
        EXPECT_FLOAT_EQ(l.Angle, 6.2831855f);
      }
    }
    for (int f = 0; f < 3; ++f) DrawFigureEight(e, s);
  }
}

TEST_F(FigureEightTest, SizeModesAndRamp) {
  Params q;
  q.text = std::string(11, 'A');
  q.size = 1;
  q.ramp = 1;
  Prepare(q);
  s.fader = Fader{0, 255, 255};
  DrawFigureEight(e, s);
  // Letter 10 of a 16-pixel set is 36 pixels wide.
  const Quad* quad = FindQuad(e.platform, static_cast<uint32_t>(s.Letters[10].Quad));
  ASSERT_NE(quad, nullptr);
  EXPECT_NEAR(quad->corners.x[1] - quad->corners.x[0], 36.0f, 1e-3f);
}

TEST_F(FigureEightTest, FadesOutAtItsEndAndInAgain) {
  Params q;
  Prepare(q);
  for (int f = 0; f < 60; ++f) DrawFigureEight(e, s);
  EXPECT_EQ(s.fader.Level, 255);
  EXPECT_TRUE(EndFigureEight(e, s));
  for (int f = 0; f < 60; ++f) DrawFigureEight(e, s);
  EXPECT_FALSE(EndFigureEight(e, s));
  RestartFigureEight(e, s);
  EXPECT_EQ(s.fader.Speed, 5);
}

struct PathTest : ::testing::Test {
  Engine e;
  PathLetters& s = StateOf<PathLetters>(e);

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 640, 480));
    PutBytes(e.demo, slot::CharsetB.offset, EncodePng(CellSheet(16, 4)));
  }
  void Prepare(int32_t end_mode, int32_t speed, int32_t size, int32_t loop, const std::vector<int16_t>& points,
               const std::string& text = "ABCD", int32_t n_override = -2) {
    namespace f = field::Layer21Params;
    SetField(e.demo, f::EndMode, end_mode);
    SetField(e.demo, f::Speed, speed);
    SetField(e.demo, f::LetterSize, size);
    SetField(e.demo, f::CharacterSet, 1);
    SetField(e.demo, f::LoopPoint, loop);
    SetField(e.demo, f::XOffset, 0);
    SetField(e.demo, f::YOffset, 0);
    std::span<uint8_t> b = e.demo.SlotBytes(slot::Layer21Data);
    std::fill(b.begin(), b.end(), uint8_t{0});
    const int16_t n = n_override != -2 ? static_cast<int16_t>(n_override) : static_cast<int16_t>(points.size() / 2 - 1);
    b[4] = static_cast<uint8_t>(n & 0xFF);
    b[5] = static_cast<uint8_t>((n >> 8) & 0xFF);
    for (size_t k = 0; k < points.size(); ++k) {
      b[6 + 2 * k] = static_cast<uint8_t>(points[k] & 0xFF);
      b[7 + 2 * k] = static_cast<uint8_t>((points[k] >> 8) & 0xFF);
    }
    PutText(e.demo, slot::Layer21Text.offset, text);
    PreparePathLetters(e, s);
    s.fader = Fader{0, 255, 255};
  }
};

TEST_F(PathTest, LettersEnterInARowRightOfTheScreen) {
  Prepare(0, 4, 16, 1, {100, 108, 300, 208, 50, 58});
  ASSERT_EQ(s.Letters.size(), 4u);
  EXPECT_FLOAT_EQ(s.Letters[0].Fx, 656.0f);
  EXPECT_FLOAT_EQ(s.Letters[3].Fx, 704.0f);
  for (const PathLetter& l : s.Letters) {
    EXPECT_EQ(l.Tx, 640);
    EXPECT_EQ(l.Ty, 200);  // point 1's y minus half the letter size
    EXPECT_FLOAT_EQ(l.Fy, 100.0f);
  }
  // Points are moved by half the letter size; end mode 0 appends a point
  // left of the screen far enough for the whole text.
  EXPECT_EQ(s.N, 3);
  EXPECT_EQ(s.Px[3], -48);
  EXPECT_EQ(s.Py[3], 50);
}

TEST_F(PathTest, ArrivalIsFoundInTheThirdFrameTwoPixelsShort) {
  Prepare(0, 4, 16, 1, {100, 108, 300, 108, 50, 58});
  PathLetter& l = s.Letters[0];
  l.Fx = 30.0f;
  l.Fy = 100.0f;
  l.Tx = 40;
  l.Ty = 100;
  l.Sx = 4.0f;
  l.Sy = 0.0f;
  DrawPathLetters(e, s);
  DrawPathLetters(e, s);
  EXPECT_FLOAT_EQ(l.Fx, 38.0f);
  EXPECT_EQ(l.Segment, 1);
  DrawPathLetters(e, s);  // arrived 2 pixels short; turns towards point 2 from there
  EXPECT_EQ(l.Segment, 2);
  EXPECT_EQ(l.Tx, 42);
}

TEST_F(PathTest, EndModesAndLoopPoint) {
  // Mode 1 with loop point 3: after the last point the letter goes to 3.
  Prepare(1, 4, 16, 3, {0, 8, 100, 8, 200, 8, 300, 8, 400, 8});
  PathLetter& l = s.Letters[0];
  l.Segment = 4;  // heading for the last point
  l.Fx = static_cast<float>(s.Px[4]);
  l.Fy = static_cast<float>(s.Py[4]);
  l.Tx = s.Px[4];
  l.Ty = s.Py[4];
  DrawPathLetters(e, s);
  EXPECT_EQ(l.Segment, 3);
  // Mode 0: once a letter passes the appended point, point 1 becomes
  // screen width + size + speed for every letter.
  Prepare(0, 4, 16, 1, {0, 8, 100, 8, 200, 8});
  PathLetter& m = s.Letters[0];
  m.Segment = 3;
  m.Fx = static_cast<float>(s.Px[3]);
  m.Fy = static_cast<float>(s.Py[3]);
  m.Tx = s.Px[3];
  m.Ty = s.Py[3];
  DrawPathLetters(e, s);
  EXPECT_EQ(m.Segment, 1);
  EXPECT_EQ(s.Px[1], 660);
  // A loop point below 0 or not below N becomes 1; end modes above 2 are 0.
  Prepare(1, 4, 16, -5, {0, 8, 100, 8, 200, 8});
  EXPECT_EQ(s.LoopPoint, 1);
  Prepare(7, 4, 16, 1, {0, 8, 100, 8, 200, 8});
  EXPECT_EQ(s.EndMode, 0);
  EXPECT_EQ(s.Px[3], -48);
}

TEST_F(PathTest, LetterCentresAtFrames59And99) {
  // One letter, points (600, 108) and (400, 108), size 16, speed 4: its first
  // leg runs from x 656 to the screen's edge (640, on the height of point 1),
  // arrived in frame 5; from there it heads for the appended end point, 4
  // pixels a frame: x = 640 - 4 (frame - 4), on y = 108 - 8.
  Prepare(0, 4, 16, 1, {600, 108, 400, 108}, "A");
  SetQuadFiltering(e.platform, false);
  struct Case {
    int frame;
    float x;
  } cases[] = {{59, 420.0f}, {99, 260.0f}};
  int frame = 0;
  for (const Case& c : cases) {
    while (frame < c.frame) {
      SelectTarget(e.platform, kBackBuffer);
      ClearTarget(e.platform, 0);
      DrawPathLetters(e, s);
      ++frame;
    }
    EXPECT_FLOAT_EQ(s.Letters[0].Fx, c.x) << c.frame;
    EXPECT_FLOAT_EQ(s.Letters[0].Fy, 100.0f);
    const int x = static_cast<int>(c.x);
    // The 16-pixel quad is centred on the point: columns x - 8 ... x + 7.
    EXPECT_EQ(e.platform.back_buffer.At(x - 7, 95), CellPixel(CellOf('A'))) << c.frame;
    EXPECT_EQ(e.platform.back_buffer.At(x + 7, 107), CellPixel(CellOf('A'))) << c.frame;
    EXPECT_EQ(e.platform.back_buffer.At(x - 9, 100), 0u) << c.frame;
    EXPECT_EQ(e.platform.back_buffer.At(x + 8, 100), 0u) << c.frame;
  }
}

TEST_F(PathTest, BoundsOfThePath) {
  // N below 1 draws nothing; N beyond the table or the slot is cut.
  Prepare(0, 4, 16, 1, {0, 8}, "AB", 0);
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0);
  DrawPathLetters(e, s);
  EXPECT_TRUE(s.Letters.empty());
  Prepare(0, 4, 16, 1, {0, 8, 100, 8}, "AB", 30000);
  EXPECT_LE(s.N, kMaxPathPointIndex + 1);
  for (int f = 0; f < 300; ++f) DrawPathLetters(e, s);
  Prepare(0, 4, 16, 1, {0, 8, 100, 8}, "AB", -7);
  EXPECT_TRUE(s.Letters.empty());
}

}  // namespace
}  // namespace kalv
