// Layer 9, the logo with motion styles, on tiny logos: the off-screen picture
// each style draws, the quad on the screen after swings and zoom, fading in
// and out, animation, the timeline's and SetLayer's actions and the text
// pages' control codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effects/logo.h"
#include "platform/codecs/image_codec.h"
#include "shell/builtin_demo.h"
#include "shell/frame_loop.h"
#include "shell/layer_hooks.h"
#include "shell/layer_table.h"
#include "shell/show_requests.h"
#include "tests/test_engine.h"
#include "tests/text_picture.h"

namespace kalv {
namespace {

namespace f = field::Layer9Params;

constexpr uint32_t kScreenBackground = 0x00FF00;  // engine colour no picture uses

// A 4 x 4 logo whose every pixel is a letter of its own.
const Picture kLogo4 = {
    "abcd",
    "efgh",
    "ijmn",
    "opqr",
};

bool SendCode(Engine& e, char letter, int32_t argument) {
  char note[64];
  return e.show.act(e.show.owner, e, ShowRequest{letter, -1, argument}, note, sizeof note);
}

struct LogoTest : ::testing::Test {
  Engine e;

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 200, 160));
    InstallLayerHooks(e);
    InstallShowControl(e);
    e.settings.Layer9On = 1;
    e.layers[9].visible = 1;
    e.layers[9].allowed = 1;
    Set(f::X, 100);
    Set(f::Y, 80);
    Set(f::Zoom, 100);
  }

  void Set(const ParamField& field, int32_t v) { e.demo.WriteInt(field, v); }

  void PutImage(const SlotInfo& slot, const Surface& s) {
    const std::vector<uint8_t> png = EncodePng(s);
    std::span<uint8_t> bytes = e.demo.SlotBytes(slot);
    ASSERT_LE(png.size(), bytes.size());
    std::copy(png.begin(), png.end(), bytes.begin());
  }

  Logo& L() { return StateOf<Logo>(e); }

  // A text page's control code for the logo, as the text pages send it.
  bool Code(char letter, int32_t argument) { return SendCode(e, letter, argument); }

  void Prepare(const Picture& logo = kLogo4) {
    PutImage(slot::Layer9Image, FromPicture(logo));
    PrepareLogo(e, L());
    SetUpLogoBeforeFirstFrame(e, L());
  }

  void Frame() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, kScreenBackground);
    DrawLogo(e, L());
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // The logo's part of the off-screen picture, from (40, 40).
  Picture Inner(int w, int h) {
    const Surface& s = FindSprite(e.platform, static_cast<uint32_t>(L().OffScreen))->texture->surface;
    Picture out;
    for (int y = 0; y < h; ++y) {
      std::string row;
      for (int x = 0; x < w; ++x) row += PixelChar(s.At(kLogoMargin + x, kLogoMargin + y));
      out.push_back(row);
    }
    return out;
  }

  // A w x h rectangle of the screen from (x, y); the background shows as ' '.
  Picture Screen(int x, int y, int w, int h) {
    Picture out;
    for (int j = 0; j < h; ++j) {
      std::string row;
      for (int i = 0; i < w; ++i) {
        const Pixel p = e.platform.back_buffer.At(x + i, y + j);
        row += p == PixelFromColour(kScreenBackground) ? ' ' : PixelChar(p);
      }
      out.push_back(row);
    }
    return out;
  }
};

// --- Placement ------------------------------------------------------------

TEST_F(LogoTest, PlainLogoIsCentredOnItsPointWithTheMarginKeyedOut) {
  Prepare();
  ASSERT_EQ(L().Prepared, 1);
  EXPECT_EQ(L().Width, 4);
  EXPECT_EQ(L().Height, 4);
  EXPECT_EQ(SpriteWidth(e.platform, static_cast<uint32_t>(L().OffScreen)), 84);
  EXPECT_EQ(SpriteHeight(e.platform, static_cast<uint32_t>(L().OffScreen)), 84);
  EXPECT_EQ(L().Alpha, 255);  // no fade: full alpha before the first frame
  Frame();
  // The 84 x 84 quad centred on (100, 80): the logo at (98, 78); the black
  // margin is the key colour and leaves the screen as it was.
  EXPECT_EQ(Screen(96, 76, 8, 8), (Picture{
                                      "        ",
                                      "        ",
                                      "  abcd  ",
                                      "  efgh  ",
                                      "  ijmn  ",
                                      "  opqr  ",
                                      "        ",
                                      "        ",
                                  }));
}

TEST_F(LogoTest, NegativeCentreMeansTheMiddleOfTheScreen) {
  Set(f::X, -1);
  Set(f::Y, -5);
  Prepare();
  EXPECT_EQ(L().X, 100);
  EXPECT_EQ(L().Y, 80);
}

TEST_F(LogoTest, SwingsMoveTheRectangle) {
  // Frame 12: the sideways angle is 12 degrees, round(sin 12 x 10) = 2; the
  // vertical one 60 degrees, round(cos 60 x 10) = 5.
  Set(f::HorizontalSwing, 10);
  Set(f::VerticalSwing, 10);
  Prepare();
  Frames(12);
  EXPECT_EQ(L().SwingX, 2);
  EXPECT_EQ(L().SwingY, 5);
  EXPECT_EQ(Screen(100, 83, 4, 4), (Picture{"abcd", "efgh", "ijmn", "opqr"}));
  EXPECT_EQ(Screen(99, 82, 1, 1), (Picture{" "}));
  // Frame 18: 18 degrees gives 3, the vertical 90 degrees gives 0.
  Frames(6);
  EXPECT_EQ(Screen(101, 78, 4, 4), (Picture{"abcd", "efgh", "ijmn", "opqr"}));
}

TEST_F(LogoTest, ZoomScalesTheQuad) {
  Set(f::Zoom, 200);
  Prepare();
  EXPECT_FLOAT_EQ(L().QuadWidth, 168.0f);
  Frame();
  // Each logo pixel is 2 x 2, the logo spanning (96, 76) to (103, 83).
  EXPECT_EQ(Screen(95, 75, 10, 3), (Picture{"          ", " aabbccdd ", " aabbccdd "}));
  EXPECT_EQ(Screen(96, 82, 8, 2), (Picture{"ooppqqrr", "ooppqqrr"}));
  EXPECT_EQ(Screen(96, 84, 8, 1), (Picture{"        "}));
}

// --- Styles 1-9 -------------------------------------------------------------

struct StyleCase {
  int32_t style;
  int frames;
  Picture inner;  // 8 x 8 from (40, 40) of the off-screen picture
};

TEST_F(LogoTest, RowAndColumnStylesAfterTheirFirstFrame) {
  // Frame 1: phase 1.5, so a(i) = 1.5 i + 1.5 degrees.
  const StyleCase cases[] = {
      // Style 3: column x's top at round(40 + 20 sin a(x)) = 41, 41, 42, 42.
      {3, 1, {"........", "ab......", "efcd....", "ijgh....", "opmn....", "..qr....", "........", "........"}},
      // Style 2: column x at round(x + 40 + 20 sin(x + 1.5)) = 41, 42, 43, 45
      // and again one pixel to the right: no gaps.
      {2, 1, {".abccdd.", ".efgghh.", ".ijmmnn.", ".opqqrr.", "........", "........", "........", "........"}},
      // Style 4: row y at x = round(40 + 20 sin a(y)) = 41, 41, 42, 42.
      {4, 1, {".abcd...", ".efgh...", "..ijmn..", "..opqr..", "........", "........", "........", "........"}},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.style);
    Set(f::Style, c.style);
    Prepare();
    Frames(c.frames);
    EXPECT_EQ(Inner(8, 8), c.inner);
  }
}

TEST_F(LogoTest, StyleOneDrawsEachRowTwiceOnePixelApart) {
  Set(f::Style, 1);
  Prepare();
  Frame();
  // Row y at round(y + 40 + 20 cos a(y)): 60, 61, 62, 63 (cos of a few
  // degrees is just under 1), each twice: the rows follow one another.
  const Surface& s = FindSprite(e.platform, static_cast<uint32_t>(L().OffScreen))->texture->surface;
  auto row = [&](int y) {
    std::string r;
    for (int x = 40; x < 44; ++x) r += PixelChar(s.At(x, y));
    return r;
  };
  EXPECT_EQ(row(59), "....");
  EXPECT_EQ(row(60), "abcd");
  EXPECT_EQ(row(61), "efgh");
  EXPECT_EQ(row(63), "opqr");
  EXPECT_EQ(row(64), "opqr");
  EXPECT_EQ(row(65), "....");
}

TEST_F(LogoTest, StyleNineDrawsRowsKeyedOverEachOther) {
  // Rows with black holes: style 9 draws them with their transparent colour
  // around the middle, later rows over earlier ones.
  Set(f::Style, 9);
  Prepare({"a...", ".b..", "..c.", "...d"});
  Frame();
  // Frame 1: row y at round(2 + 40 + 40 sin a(y)): 43, 44, 45, 46 and one
  // lower each, so each row's copy lies under the next row.
  const Surface& s = FindSprite(e.platform, static_cast<uint32_t>(L().OffScreen))->texture->surface;
  std::string column_a, diagonal;
  for (int y = 43; y <= 47; ++y) column_a += PixelChar(s.At(40, y));
  EXPECT_EQ(column_a, "aa...");
  EXPECT_EQ(PixelChar(s.At(41, 44)), 'b');
  EXPECT_EQ(PixelChar(s.At(41, 45)), 'b');
  EXPECT_EQ(PixelChar(s.At(43, 46)), 'd');
  EXPECT_EQ(PixelChar(s.At(43, 47)), 'd');
}

// The roll of rows (style 7) through one whole cycle on a 4 x 4 logo with
// a cycle of 30 frames: growing from the bottom edge, whole for 60 frames,
// shrinking back and away for 15.
TEST_F(LogoTest, StyleSevenRollsInStandsRollsOutAndWaits) {
  Set(f::Style, 7);
  Set(f::Tempo, 1);
  Prepare();
  const Picture empty = {"....", "....", "....", "...."};
  const Picture whole = {"abcd", "efgh", "ijmn", "opqr"};
  struct Step {
    int frame;
    Picture inner;
  };
  const Step steps[] = {
      {1, empty},
      {2, {"opqr", "opqr", "opqr", "opqr"}},
      {3, {"ijmn", "ijmn", "ijmn", "opqr"}},
      {4, {"efgh", "efgh", "ijmn", "opqr"}},
      {5, whole},
      {65, whole},
      {66, {"efgh", "efgh", "ijmn", "opqr"}},
      {67, {"ijmn", "ijmn", "ijmn", "opqr"}},
      {68, {"opqr", "opqr", "opqr", "opqr"}},
      // One past the last row: nothing is drawn and the wait begins.
      {69, empty},
      {84, empty},
      {85, {"opqr", "opqr", "opqr", "opqr"}},
  };
  int frame = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frame);
    while (frame < s.frame) {
      Frame();
      ++frame;
    }
    EXPECT_EQ(Inner(4, 4), s.inner);
  }
}

TEST_F(LogoTest, StyleEightRollsColumns) {
  Set(f::Style, 8);
  Set(f::Tempo, 1);
  Prepare();
  Frames(3);
  // Column 2 stretched over columns 0 and 1, then columns 2 and 3.
  EXPECT_EQ(Inner(4, 4), (Picture{"cccd", "gggh", "mmmn", "qqqr"}));
}

TEST_F(LogoTest, ChangingTheStyleRestartsTheRoll) {
  // A 4 x 2 logo stands whole in style 7 (its roll in the waiting phase);
  // changed to style 8, the roll of columns starts afresh from nothing
  // instead of carrying on with a position counted in rows.
  Set(f::Style, 7);
  Set(f::Tempo, 1);
  Prepare({"abcd", "efgh"});
  Frames(4);
  EXPECT_EQ(Inner(4, 2), (Picture{"abcd", "efgh"}));
  ASSERT_TRUE(ApplyLogoCode(e, L(), 'L', 8));
  Frame();
  EXPECT_EQ(Inner(4, 2), (Picture{"....", "...."}));
  Frame();
  EXPECT_EQ(Inner(4, 2), (Picture{"dddd", "hhhh"}));
}

// --- Styles 10-15 -----------------------------------------------------------

TEST_F(LogoTest, PulseDrawsTheQuadLargerAndSetsItBack) {
  Set(f::Style, 10);
  Prepare();
  Frame();
  // cos(3.14159 degrees) x 100 added to the 84-pixel quad: the logo is
  // about 2.19 times its size (95.6 to 104.35 across), where unscaled it
  // spans 98 to 101.
  EXPECT_EQ(Screen(95, 80, 11, 1), (Picture{" iijjmmnn  "}));
  const Quad* q = FindQuad(e.platform, static_cast<uint32_t>(L().OffScreen));
  ASSERT_NE(q, nullptr);
  EXPECT_NEAR(q->corners.x[0], -42.0f, 1e-3f);
  EXPECT_NEAR(q->corners.y[2], 42.0f, 1e-3f);
}

TEST_F(LogoTest, SpinTurnsTheLogoOneDegreeAFrame) {
  Set(f::Style, 13);
  Prepare();
  Frames(90);
  // Turned 90 degrees clockwise: the top row runs down the right side.
  EXPECT_EQ(Screen(98, 78, 4, 4), (Picture{"oiea", "pjfb", "qmgc", "rnhd"}));
  const Quad* q = FindQuad(e.platform, static_cast<uint32_t>(L().OffScreen));
  EXPECT_NEAR(q->corners.x[0], -42.0f, 1e-3f);  // back to the angle parameter
}

TEST_F(LogoTest, EchoGrowsAfterItsCycle) {
  Set(f::Style, 11);
  Set(f::Tempo, 1);
  Prepare();
  Frames(30);
  EXPECT_EQ(L().EchoCount, 30);
  EXPECT_EQ(L().EchoAlpha, 255);
  Frame();
  EXPECT_EQ(L().EchoAlpha, 251);
  EXPECT_FLOAT_EQ(L().EchoGrowX, 3.0f);
}

TEST_F(LogoTest, PictureScrollsThroughTheWhiteParts) {
  // 'W' stands for white: where the logo is white the picture shows.
  const Picture logo = {"WaWa", "WWWW", "aWaW", "WWWW"};
  Surface s = FromPicture(logo);
  for (Pixel& p : s.pixels) p = p == CharPixel('W') ? PixelRGB(255, 255, 255) : p;
  const Picture picture = {"1111", "2222", "3333", "4444"};
  struct Case {
    int32_t style, tempo, frames;
    Picture inner;
  };
  const Case cases[] = {
      // Tempo 9: 8 / 8 = 1 pixel a frame, upwards for style 14. Frame 1:
      // below 0, so the position is 4 (the picture at 0); frame 2: 3.
      {14, 9, 1, {"1a1a", "2222", "a3a3", "4444"}},
      {14, 9, 2, {"2a2a", "3333", "a4a4", "1111"}},
      // Style 15 moves down: frame 1 at position 1.
      {15, 9, 1, {"4a4a", "1111", "a2a2", "3333"}},
      // Tempo 17 would divide by 0: the picture stands still.
      {15, 17, 5, {"1a1a", "2222", "a3a3", "4444"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + "/" + std::to_string(c.tempo) + "/" + std::to_string(c.frames));
    Set(f::Style, c.style);
    Set(f::Tempo, c.tempo);
    PutImage(slot::Layer9Picture, FromPicture(picture));
    PutImage(slot::Layer9Image, s);
    PrepareLogo(e, L());
    SetUpLogoBeforeFirstFrame(e, L());
    Frames(c.frames);
    EXPECT_EQ(Inner(4, 4), c.inner);
  }
}

// --- Animation --------------------------------------------------------------

Surface FourFrameSheet() {
  // Four 2 x 2 frames side by side, solid 'a', 'b', 'c', 'd'.
  return FromPicture({"aabbccdd", "aabbccdd"});
}

TEST_F(LogoTest, FramesShowForFrameDelayPlusOneFrames) {
  Set(f::FrameCount, 4);
  Set(f::FrameDelay, 2);
  PutImage(slot::Layer9Image, FourFrameSheet());
  PrepareLogo(e, L());
  ASSERT_EQ(L().Frames.size(), 4u);
  EXPECT_EQ(L().Width, 2);
  std::string shown;
  for (int i = 0; i < 14; ++i) {
    Frame();
    shown += Inner(1, 1)[0];
  }
  EXPECT_EQ(shown, "aabbbcccdddaaa");
}

TEST_F(LogoTest, FirstAndLastFramesAreClampedToTheSheet) {
  Set(f::FrameCount, 4);
  Set(f::FrameDelay, 5);
  PutImage(slot::Layer9Image, FourFrameSheet());
  PrepareLogo(e, L());
  struct Case {
    float first;
    int32_t expected;
  };
  // The first frame is at most count - 1: a frame that exists.
  for (const Case& c : {Case{4.0f, 3}, Case{2.6f, 3}, Case{-3.0f, 0}, Case{1.0f, 1}}) {
    SetLogoFirstFrame(L(), c.first);
    EXPECT_EQ(L().FirstFrame, c.expected) << c.first;
    EXPECT_EQ(L().CurrentFrame, c.expected);
    EXPECT_EQ(L().DelayCounter, 5);
  }
  for (const Case& c : {Case{9.0f, 4}, Case{1.0f, 2}, Case{-5.0f, 0}}) {
    SetLogoLastFrame(L(), c.first);
    EXPECT_EQ(L().LastFrame, c.expected) << c.first;
  }
  // The shown frame runs first ... last - 1: frames 1 and 2 only.
  SetLogoFirstFrame(L(), 1.0f);
  SetLogoLastFrame(L(), 2.0f);
  L().FrameDelay = 0;
  std::string shown;
  for (int i = 0; i < 5; ++i) {
    Frame();
    shown += Inner(1, 1)[0];
  }
  EXPECT_EQ(shown, "cbcbc");
}

TEST_F(LogoTest, LogoWithoutFramesIgnoresFrameChoices) {
  Prepare();
  SetLogoFirstFrame(L(), -1.0f);
  SetLogoLastFrame(L(), 3.0f);
  EXPECT_EQ(L().FirstFrame, 0);
  EXPECT_EQ(L().CurrentFrame, 0);
  EXPECT_EQ(L().LastFrame, 0);
  Frame();
  EXPECT_EQ(Inner(4, 1), (Picture{"abcd"}));
}

TEST_F(LogoTest, FrameCountIsBounded) {
  // An 8 x 1024 sheet holds 1024 frames of 1 x 1 in rows of 8; a larger
  // count is cut to that.
  Surface sheet(8, 1024);
  for (Pixel& p : sheet.pixels) p = CharPixel('a');
  Set(f::FrameCount, 2000000000);
  PutImage(slot::Layer9Image, sheet);
  PrepareLogo(e, L());
  ASSERT_EQ(L().Prepared, 1);
  EXPECT_EQ(L().FrameCount, kMaxLogoFrames);
  EXPECT_EQ(L().Frames.size(), static_cast<size_t>(kMaxLogoFrames));
  EXPECT_EQ(L().Width, 1);
}

TEST_F(LogoTest, MissingOrUnusableImagesLeaveTheLayerUnprepared) {
  PrepareLogo(e, L());
  EXPECT_EQ(L().Prepared, 0);
  Frame();  // draws nothing, fails nothing
  // A sheet too narrow for its frames.
  Set(f::FrameCount, 7);
  PutImage(slot::Layer9Image, FromPicture({"abc"}));
  PrepareLogo(e, L());
  EXPECT_EQ(L().Prepared, 0);
  Frame();
  EXPECT_EQ(Screen(90, 70, 20, 20), Picture(20, std::string(20, ' ')));
}

// --- Fading, the timeline and SetLayer ---------------------------------------

TEST_F(LogoTest, FadesInToItsMaximumAndOutByStepPlusOneThenHides) {
  Set(f::FadeOn, 1);
  Set(f::FadeStep, 100);
  Set(f::MaxAlpha, 250);
  // The description's prepare flag may hold any non-zero value: the logo
  // still enters (fades in) rather than taking that value as its direction.
  e.settings.Layer9On = 2;
  Prepare();
  EXPECT_EQ(L().Alpha, 0);
  std::vector<int32_t> alphas;
  for (int i = 0; i < 3; ++i) {
    Frame();
    alphas.push_back(L().Alpha);
  }
  EXPECT_EQ(alphas, (std::vector<int32_t>{100, 200, 250}));
  EXPECT_EQ(SwitchLogo(e, L(), 0, -1), 1);  // stays visible while it fades out
  Frame();
  EXPECT_EQ(L().Alpha, 149);
  Frame();
  EXPECT_EQ(L().Alpha, 48);
  EXPECT_EQ(e.layers[9].visible, 1);
  L().SpinAngle = 7.0f;  // a counter that the end of the fade clears
  Frame();
  EXPECT_EQ(L().Alpha, 0);
  EXPECT_EQ(L().Direction, 0);
  EXPECT_EQ(L().SpinAngle, 0.0f);
  EXPECT_EQ(e.layers[9].visible, 0);
}

TEST_F(LogoTest, TimelineEndAndRestart) {
  struct Case {
    int32_t fade_on, alpha;
    bool keeps_fading;
    int32_t direction;
  };
  const Case cases[] = {
      {1, 120, true, -1},
      {1, 0, false, -1},  // nothing left to fade: ended at once
      {0, 255, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade_on * 1000 + c.alpha);
    Set(f::FadeOn, c.fade_on);
    Prepare();
    L().Alpha = c.alpha;
    EXPECT_EQ(EndLogoByTimeline(e, L()), c.keeps_fading);
    EXPECT_EQ(L().Direction, c.direction);
  }
  Set(f::FadeOn, 1);
  Prepare();
  L().Alpha = 90;
  L().Direction = 0;
  L().EchoCount = 12;
  RestartLogoAfterRound(e, L());
  EXPECT_EQ(L().Direction, 1);
  EXPECT_EQ(L().Alpha, 0);
  EXPECT_EQ(L().EchoCount, 0);
}

TEST_F(LogoTest, SetLayerOnTheLogo) {
  // Through the shell's SetLayer: a fading logo stays visible and takes the
  // direction; one that does not fade takes the mode.
  struct Case {
    int32_t fade_on, start_visible, mode;
    int32_t visible, direction;
  };
  const Case cases[] = {
      {1, 1, 0, 1, -1}, {1, 0, 1, 1, 1}, {1, 1, 2, 1, -1}, {0, 1, 0, 0, 0}, {0, 0, 1, 1, 1}, {0, 0, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade_on * 100 + c.start_visible * 10 + c.mode);
    Set(f::FadeOn, c.fade_on);
    Prepare();
    e.layers[9].visible = c.start_visible;
    SetLayer(e, 9, c.mode);
    EXPECT_EQ(e.layers[9].visible, c.visible);
    EXPECT_EQ(L().Direction, c.direction);
  }
}

// --- The text pages' control codes --------------------------------------------

TEST_F(LogoTest, StyleCodeKeepsToStylesThatNeedNoPreparedSprites) {
  struct Case {
    int32_t style, argument;
    bool acts;
    int32_t after;
  };
  const Case cases[] = {
      {3, 5, true, 5},   {3, 13, true, 13}, {3, 0, true, 0},
      {3, 14, false, 3},  // styles 14 and 15 need sprites made at prepare
      {3, 42, false, 3}, {0, 5, false, 0},  {14, 3, false, 14}, {13, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style * 100 + c.argument);
    Set(f::Style, c.style);
    Prepare();
    EXPECT_EQ(Code('L', c.argument), c.acts);
    EXPECT_EQ(L().Style, c.after);
  }
  // A random style is one of 1-11, never the current one nor 9.
  Set(f::Style, 3);
  Prepare();
  for (int i = 0; i < 200; ++i) {
    const int32_t before = L().Style;
    ASSERT_TRUE(Code('L', -1));
    EXPECT_NE(L().Style, before);
    EXPECT_NE(L().Style, 9);
    EXPECT_GE(L().Style, 1);
    EXPECT_LE(L().Style, 11);
  }
}

TEST_F(LogoTest, FadeCodeShowsAndHidesAFadingPreparedLogo) {
  Set(f::FadeOn, 1);
  Set(f::FadeStep, 51);
  Set(f::MaxAlpha, 255);
  Prepare();
  e.layers[9].visible = 0;
  ASSERT_TRUE(Code('K', 1));
  EXPECT_EQ(e.layers[9].visible, 1);
  EXPECT_EQ(L().Direction, 1);
  Frames(5);
  EXPECT_EQ(L().Alpha, 255);
  ASSERT_TRUE(Code('K', 0));
  EXPECT_EQ(L().Direction, -1);
  Frames(6);  // 52 a frame: 203, 151, 99, 47, then below 0
  EXPECT_EQ(e.layers[9].visible, 0);

  // A logo that does not fade ignores the code.
  Set(f::FadeOn, 0);
  Prepare();
  EXPECT_FALSE(Code('K', 1));
  EXPECT_EQ(e.layers[9].visible, 0);
}

TEST_F(LogoTest, FadeCodeOnAnUnpreparedLogoChangesNothing) {
  Set(f::FadeOn, 1);
  PrepareLogo(e, L());  // no image
  ASSERT_EQ(L().Prepared, 0);
  e.layers[9].visible = 0;
  EXPECT_FALSE(Code('K', 1));
  EXPECT_EQ(e.layers[9].visible, 0);
  // A logo whose prepare flag is off is not reached at all.
  e.settings.Layer9On = 0;
  EXPECT_FALSE(Code('H', 2));
  EXPECT_EQ(L().HorizontalSwing, 0);
}

TEST_F(LogoTest, SwingCodes) {
  Prepare();
  ASSERT_TRUE(Code('H', 3));
  EXPECT_EQ(L().HorizontalSwing, 24);
  ASSERT_TRUE(Code('V', 0));
  EXPECT_EQ(L().VerticalSwing, 0);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(Code('H', -1));
    ASSERT_TRUE(Code('V', -4));
    EXPECT_EQ(L().HorizontalSwing % 8, 0);
    EXPECT_GE(L().HorizontalSwing, 8);
    EXPECT_LE(L().HorizontalSwing, 128);
    EXPECT_EQ(L().VerticalSwing % 8, 0);
    EXPECT_GE(L().VerticalSwing, 8);
    EXPECT_LE(L().VerticalSwing, 112);
  }
  EXPECT_FALSE(ApplyLogoCode(e, L(), 'W', 1));  // not the logo's code
}

// --- Random parameters ----------------------------------------------------------

TEST(LogoRandom, RandomParametersNeverFail) {
  std::mt19937 rng(9);
  for (int run = 0; run < 120; ++run) {
    Engine e;
    ASSERT_TRUE(OpenTestScreen(e, 64, 48, static_cast<uint32_t>(run)));
    InstallLayerHooks(e);
    InstallShowControl(e);
    e.settings.Layer9On = 1;
    e.layers[9].visible = 1;
    for (uint32_t off = 0; off < slot::Layer9Params.capacity; off += 4) {
      const uint32_t pick = rng() % 4;
      int32_t v = static_cast<int32_t>(rng());
      if (pick == 0) v = static_cast<int32_t>(rng() % 20);
      if (pick == 1) v = static_cast<int32_t>(rng() % 400) - 200;
      e.demo.WriteInt(slot::Layer9Params.offset + off, v);
    }
    e.demo.WriteInt(field::Layer9Params::Style, static_cast<int32_t>(rng() % 18) - 1);
    Surface s(1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 30));
    for (Pixel& p : s.pixels) p = rng() % 3 == 0 ? 0xFFFFFF : rng() & 0xFFFFFF;
    const std::vector<uint8_t> png = EncodePng(s);
    std::copy(png.begin(), png.end(), e.demo.SlotBytes(slot::Layer9Image).begin());
    if (rng() % 2) {
      const std::vector<uint8_t> pic = EncodePng(Surface(3, 5));
      std::copy(pic.begin(), pic.end(), e.demo.SlotBytes(slot::Layer9Picture).begin());
    }
    Logo& l = StateOf<Logo>(e);
    PrepareLogo(e, l);
    SetUpLogoBeforeFirstFrame(e, l);
    for (int i = 0; i < 150; ++i) {
      if (i % 37 == 5) SendCode(e, "LKHV"[rng() % 4], static_cast<int32_t>(rng() % 60) - 10);
      if (i % 53 == 7) SetLayer(e, 9, static_cast<int32_t>(rng() % 3));
      if (i % 41 == 3) SetLogoFirstFrame(l, static_cast<float>(static_cast<int32_t>(rng() % 40) - 20));
      DrawLogo(e, l);
    }
    ShutdownPlatform(e.platform);
  }
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// The whole way: a text page's codes ^H, ^L and ^K, read as the page
// scrolls, reach the logo of the same show.
TEST(LogoInAShow, TextPageCodesActOnTheLogo) {
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(BuiltinDemoBlock());
  DemoDescription& d = e->demo;
  d.WriteInt(setting::LateEffectOn, 0);
  d.WriteInt(setting::Layer9On, 1);
  d.WriteInt(setting::Layer10On, 1);
  d.WriteInt(f::Style, 3);
  d.WriteInt(f::FadeOn, 1);
  d.WriteInt(f::FadeStep, 255);
  d.WriteInt(f::MaxAlpha, 255);
  d.WriteInt(f::Zoom, 100);
  const std::vector<uint8_t> logo = EncodePng(FromPicture(kLogo4));
  std::copy(logo.begin(), logo.end(), d.SlotBytes(slot::Layer9Image).begin());
  for (const SlotInfo* set : {&slot::CharsetA, &slot::CharsetB, &slot::CharsetC}) {
    const std::vector<uint8_t> font = EncodePng(Surface(320, 48));
    std::copy(font.begin(), font.end(), d.SlotBytes(*set).begin());
  }
  // Page 0: type 5, speed 8, at height 100, the codes after a few letters.
  const uint32_t page = slot::TextPageTexts.offset;
  const int32_t ints[] = {5, 8, 100, 0, 0, 0, 0};
  for (uint32_t k = 0; k < 7; ++k) d.WriteInt(page + 4 * k, ints[k]);
  const std::string text = "ABCDE^H3^L2^K0 HELLO";
  std::copy(text.begin(), text.end(), d.bytes.begin() + page + 28);
  // Layers 9 and 10 shown from the start.
  d.WriteInt(field::TimelineEntries::Entry::Layer, 9, 0);
  d.WriteInt(field::TimelineEntries::Entry::TakesPart, 1, 0);
  d.WriteInt(field::TimelineEntries::Entry::Layer, 10, 1);
  d.WriteInt(field::TimelineEntries::Entry::TakesPart, 1, 1);
  ASSERT_TRUE(StartHeadlessShow(*e));
  const Logo& l = e->layer_states.Get<Logo>();
  ASSERT_EQ(l.Prepared, 1);
  int frames = 0;
  while (l.Direction != -1 && frames < 600) {
    RunFrame(*e);
    ++frames;
  }
  EXPECT_LT(frames, 600) << "the codes never reached the logo";
  EXPECT_EQ(l.HorizontalSwing, 24);
  EXPECT_EQ(l.Style, 2);
  // ^K0: the logo fades out and hides its layer.
  for (int i = 0; i < 3; ++i) RunFrame(*e);
  EXPECT_EQ(e->layers[9].visible, 0);
}

}  // namespace
}  // namespace kalv
