#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "effects/text/character_sets.h"
#include "effects/text_pager.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"
#include "tests/text_fixtures.h"

namespace kalv {
namespace {

struct PagerTest : ::testing::Test {
  Engine e;
  TextLayer& s = StateOf<TextLayer>(e);

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 64, 48));
    InitEffectsLibrary(e.fxlib, e.platform);
    e.settings.Layer13On = 1;
    PutBytes(e.demo, slot::CharsetA.offset, EncodePng(CellSheet(8, 2)));
  }
  void Prepare(int32_t variant, int32_t last_line, int32_t page_time, const std::string& text, int32_t last_page = 9,
               int32_t charset = 0) {
    namespace f = field::Layer13Params;
    SetField(e.demo, f::X, 0);
    SetField(e.demo, f::Y, 0);
    SetField(e.demo, f::Variant, variant);
    SetField(e.demo, f::LastLine, last_line);
    SetField(e.demo, f::PageTime, page_time);
    SetField(e.demo, f::CharacterSet, charset);
    SetField(e.demo, f::LastPage, last_page);
    std::span<uint8_t> slot_bytes = e.demo.SlotBytes(slot::Layer13Text);
    std::fill(slot_bytes.begin(), slot_bytes.end(), uint8_t{0});  // zeros are skipped, not an end
    PutText(e.demo, slot::Layer13Text.offset, text);
    PrepareTextLayerPager(e, s);
    PrepareCharacterSetA(e);
    PrepareTextLayerObjects(e, s);
  }
  // Draws one frame and returns the cell drawn at each line's first cell
  // (-1 for none), as a text: "A." means line 0 shows A, line 1 nothing.
  std::string Frame(int lines = 2) {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, 0);
    DrawTextLayer(e, s);
    std::string shown;
    for (int l = 0; l < lines; ++l) {
      const Pixel px = e.platform.back_buffer.At(1, l * 8 + 1);
      char ch = '.';
      for (int k = 0; k < 60; ++k) {
        if (CellPixel(k) == px) ch = static_cast<char>(32 + k);
      }
      shown += ch;
    }
    return shown;
  }
};

TEST_F(PagerTest, FlippingPagesAndIncompletePages) {
  struct Case {
    const char* text;
    int32_t pages;  // page count: index of the last complete page
    const char* second;  // what the frame after the first page time shows
  } cases[] = {
      {"A\r\nB\r\nC\r\nD\r\n\x01", 1, "CD"},
      {"A\r\nB\r\nC\r\n\x01", 0, "AB"},  // the page of C is incomplete and never shown
      {"", 0, ".."},                      // an empty text: empty pages
  };
  for (const Case& c : cases) {
    Prepare(0, 1, 3, c.text);
    EXPECT_EQ(s.pager.PageCount, c.pages) << c.text;
    const std::string first = Frame();
    Frame();
    Frame();
    EXPECT_EQ(Frame(), c.second) << c.text;
    if (c.pages == 1) {
      EXPECT_EQ(first, "AB");
      Frame();
      Frame();
      EXPECT_EQ(Frame(), "AB") << "the pager cycles back to page 0";
    }
  }
}

TEST_F(PagerTest, PageTimeZeroNeverFlips) {
  Prepare(0, 1, 0, "A\r\nB\r\nC\r\nD\r\n\x01");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame(), "AB");
}

TEST_F(PagerTest, TypewriterGrowsOneCharacterPerFrame) {
  Prepare(1, 1, 2, "HELLO\r\n\r\nX\r\nY\r\n\x01");
  // Frame 1 shows no character, frames 2-6 one more each; frame 6 has all
  // five and the line becomes a visible line; the empty line costs one frame.
  for (int f = 1; f <= 6; ++f) {
    Frame();
    EXPECT_EQ(s.pager.TypedCount, f == 6 ? 1 : f) << f;
  }
  EXPECT_EQ(s.pager.Visible[0], 1);
  EXPECT_EQ(s.pager.TypingLine, 1);
  Frame();  // the empty line: one frame, stays invisible
  EXPECT_EQ(s.pager.Visible[1], 0);
  EXPECT_EQ(s.pager.Countdown, 1);  // the page is held for the page time (2, one frame gone)
  EXPECT_EQ(Frame(), "H.");
  // Then the next page is typed on a blank screen, from its own line.
  EXPECT_EQ(s.pager.CurrentPage, 1);
  EXPECT_EQ(Frame(), "..");
  EXPECT_EQ(Frame(), "X.");
}

TEST_F(PagerTest, ValuesAfterTheAtSignAndShownText) {
  struct Case {
    const char* text;
    bool tune_keys;
  } cases[] = {{"AB@1\r\n\x01", true}, {"AB@\r\n\x01", false}, {"AB\r\n\x01", false}};
  for (const Case& c : cases) {
    Prepare(2, 0, 0, c.text);
    EXPECT_EQ(s.pager.TuneKeys, c.tune_keys) << c.text;
    EXPECT_EQ(PagerLine(s.pager, 0, 0), "AB") << c.text;
  }
}

TEST_F(PagerTest, TheTuneKeysReachTheKeyHandling) {
  // Through the shell's show control, as in the player.
  Engine show;
  show.demo.bytes = e.demo.bytes;
  SetField(show.demo, field::Layer13Params::LastLine, 0);
  SetField(show.demo, field::Layer13Params::LastPage, 0);
  PutText(show.demo, slot::Layer13Text.offset, "TUNES@2\r\n\x01");
  show.demo.WriteInt(setting::Layer13On, 1);
  ASSERT_TRUE(StartHeadlessShow(show));
  EXPECT_TRUE(show.keys.tune_keys_on);
}

TEST_F(PagerTest, BoundsThatDrawNothing) {
  struct Case {
    int32_t last_line, last_page, charset;
  } cases[] = {{-1, 3, 0}, {1, -1, 0}, {1, 3, 3}, {1, 3, -1}};
  for (const Case& c : cases) {
    Prepare(0, c.last_line, 2, "A\r\nB\r\n\x01", c.last_page, c.charset);
    EXPECT_EQ(Frame(), "..") << c.last_line << " " << c.last_page << " " << c.charset;
    ResetTextPager(e, s.pager);  // and resetting does not fail
  }
  // A huge page shape is capped to the table's bound.
  Prepare(0, 1, 2, "A\r\nB\r\n\x01", 1 << 30);
  EXPECT_LE(s.pager.Lines.size(), static_cast<size_t>(kMaxPagerEntries));
  EXPECT_EQ(Frame(), "AB");
}

TEST_F(PagerTest, ResetStartsAgainAtPageZero) {
  Prepare(0, 1, 1, "A\r\nB\r\nC\r\nD\r\n\x01");
  Frame();
  EXPECT_EQ(Frame(), "CD");
  EndTextLayer(e, s);
  EXPECT_EQ(Frame(), "AB");
}

TEST_F(PagerTest, TextObjectsFadeInOneAfterAnother) {
  // Three lines per group, mode 1 (fade), alpha step 15: the lines start at
  // -255, -340 and -425 and become visible 18, 23 and 29 frames later.
  namespace f = field::Layer13ObjectParams;
  SetField(e.demo, f::Speed, 1.0f);
  SetField(e.demo, f::AlphaStep, 15);
  SetField(e.demo, f::ModeFlags, 1);
  Prepare(6, 2, 100, "A\r\nB\r\nC\r\n\x01");
  ASSERT_EQ(s.objects.Total, 3);
  EXPECT_EQ(s.objects.Objects[0].Alpha, -255);
  EXPECT_EQ(s.objects.Objects[1].Alpha, -340);
  EXPECT_EQ(s.objects.Objects[2].Alpha, -425);
  int first_seen[3] = {0, 0, 0};
  for (int frame = 1; frame <= 30; ++frame) {
    DrawTextLayer(e, s);
    for (int k = 0; k < 3; ++k) {
      if (first_seen[k] == 0 && s.objects.Objects[static_cast<size_t>(k)].Alpha > 0) first_seen[k] = frame;
    }
  }
  EXPECT_EQ(first_seen[0], 18);
  EXPECT_EQ(first_seen[1], 23);
  EXPECT_EQ(first_seen[2], 29);
}

TEST_F(PagerTest, TextObjectDrawnAtItsPlaceWithItsAlpha) {
  namespace f = field::Layer13ObjectParams;
  SetField(e.demo, f::AlphaStep, 255);
  SetField(e.demo, f::ModeFlags, 1);
  SetQuadFiltering(e.platform, false);
  Prepare(6, 0, 100, "AB\r\nC\r\n\x01");
  // Group size 1: the widest line is "AB " (24 pixels); line 0 is centred on
  // it at x = 0, line 1 of the next group would be at 12 - 8 = 4.
  EXPECT_FLOAT_EQ(s.objects.Objects[0].Xf, 0.0f);
  EXPECT_FLOAT_EQ(s.objects.Objects[1].Xf, 4.0f);
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0);
  DrawTextLayer(e, s);  // alpha -255 + 255 = 0: not drawn
  EXPECT_EQ(e.platform.back_buffer.At(1, 1), 0u);
  DrawTextLayer(e, s);  // 255
  EXPECT_EQ(e.platform.back_buffer.At(1, 1), CellPixel(CellOf('A')));
  EXPECT_EQ(e.platform.back_buffer.At(9, 1), CellPixel(CellOf('B')));
}

TEST_F(PagerTest, TextObjectsNeedAPreparedPagerAndACharacterSet) {
  namespace f = field::Layer13ObjectParams;
  SetField(e.demo, f::ModeFlags, 1);
  Prepare(6, 0, 100, "A\r\n\x01", 9, 5);
  EXPECT_EQ(s.objects.Prepared, 0);
  TextObjects objects;
  TextPager unprepared;
  PrepareTextObjects(e, objects, unprepared);
  EXPECT_EQ(objects.Prepared, 0);
  DrawTextObjects(e, objects);  // draws nothing and does not fail
}

TEST_F(PagerTest, PulsatingRandomZeroHeightStartsAtTheCell) {
  namespace f = field::Layer13ObjectParams;
  SetField(e.demo, f::ModeFlags, 0x10000);
  SetField(e.demo, f::Speed, 1.0f);
  Prepare(6, 0, 10, "ABCDEFGH\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\n\x01");
  for (const TextObject& o : s.objects.Objects) {
    if (o.Used == 0) continue;
    EXPECT_TRUE(std::isfinite(o.Hf));
    EXPECT_LE(o.Hf, 8.0f);
    EXPECT_GE(o.Hf, 1.0f);
  }
}

TEST_F(PagerTest, RollingColumnIsOneGroup) {
  namespace f = field::Layer13ObjectParams;
  SetField(e.demo, f::ModeFlags, 0x8);
  SetField(e.demo, f::Speed, 1.0f);
  SetField(e.demo, f::AlphaStep, 5);
  SetField(e.demo, f::Bottom, 40);
  Prepare(6, 1, 10, "A\r\nB\r\nC\r\nD\r\n\x01");
  EXPECT_EQ(s.objects.GroupSize, 4);
  EXPECT_FLOAT_EQ(s.objects.Objects[0].Yf, 40.0f);
  EXPECT_FLOAT_EQ(s.objects.Objects[1].Yf, 48.0f);
  EXPECT_FLOAT_EQ(s.objects.Objects[2].Yf, 56.0f);  // the column goes on across pages
  DrawTextLayer(e, s);
  EXPECT_FLOAT_EQ(s.objects.Objects[3].Yf, 63.0f);
}

// 10 lines in 2 pages of 5, rising or dropping: one column of 10 rows, 8
// pixels apart, for the whole show. Dropping, the first line starts on the
// fading edge (y) itself and so wraps one frame early: from then on it runs
// 7 pixels ahead of the line behind it.
TEST_F(PagerTest, RollingColumnsKeepEveryLineOnARowOfItsOwn) {
  struct Case {
    int32_t mode;
    float first, step;  // start y of line k: first + step x k
    float closest;      // the least distance of two lines over 300 frames
  } cases[] = {{0x8, 40.0f, 8.0f, 8.0f}, {0x10, 0.0f, -8.0f, 7.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    namespace f = field::Layer13ObjectParams;
    SetField(e.demo, f::ModeFlags, c.mode);
    SetField(e.demo, f::Speed, 1.0f);
    SetField(e.demo, f::AlphaStep, 5);
    SetField(e.demo, f::Bottom, 40);
    Prepare(6, 4, 10, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\nJ\r\n\x01");
    ASSERT_EQ(s.objects.Total, 10);
    ASSERT_EQ(s.objects.GroupSize, 10);
    for (int k = 0; k < 10; ++k) {
      EXPECT_FLOAT_EQ(s.objects.Objects[size_t(k)].Yf, c.first + c.step * float(k)) << "line " << k;
    }
    float closest = 1e9f;
    int wraps = 0;
    for (int frame = 0; frame < 300; ++frame) {
      const float before = s.objects.Objects[0].Yf;
      DrawTextLayer(e, s);
      if (std::fabs(s.objects.Objects[0].Yf - before) > 8.0f) ++wraps;
      for (int a = 0; a < 10; ++a) {
        for (int b = a + 1; b < 10; ++b) {
          closest = std::min(closest, std::fabs(s.objects.Objects[size_t(a)].Yf - s.objects.Objects[size_t(b)].Yf));
        }
      }
    }
    EXPECT_GE(wraps, 2) << "the column rolled round";
    EXPECT_FLOAT_EQ(closest, c.closest);
  }
}

// The phases of a text object run in a fixed order each frame, each on the
// flags the one before left: a phase that hands over to one further on
// starts it in the same frame, one that hands back to an earlier one does
// not. One object "AB " (24 pixels wide, right limit 32), speed 1, alpha
// step 15, page time 2, one frame each.
TEST_F(PagerTest, TextObjectPhasesHandOverInTheirOrder) {
  using namespace text_phase;
  struct Case {
    const char* what;
    int32_t mode;
    float xf, wf;
    int32_t alpha, hold;
    int32_t flags_after;
    float xf_after, wf_after;
    int32_t alpha_after;
  } cases[] = {
      {"the right limit turns the object back at once", kRight, 8.0f, 24.0f, 255, 0, kLeft, 8.0f, 24.0f, 255},
      {"the left edge turns it from the next frame on", kLeft, 0.5f, 24.0f, 255, 0, kRight, -0.5f, 24.0f, 255},
      {"grown in full, it starts shrinking at once", kGrow, 0.0f, 23.5f, 255, 0, kShrink, 0.0f, 23.0f, 255},
      {"faded in and held, it starts fading out at once", kFade, 0.0f, 24.0f, 255, 2, kFadeOut, 0.0f, 24.0f, 240},
      {"zoomed in and held, it starts zooming out at once", kZoom, 0.0f, 24.0f, 255, 2, kZoomOut, 0.0f, 26.0f, 225},
      {"slid in and held, it starts sliding out at once", kSlideLeft, 8.0f, 24.0f, 255, 2, kSlideLeftOut, 5.0f,
       24.0f, 240},
  };
  namespace f = field::Layer13ObjectParams;
  SetField(e.demo, f::Speed, 1.0f);
  SetField(e.demo, f::AlphaStep, 15);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetField(e.demo, f::ModeFlags, c.mode);
    Prepare(6, 0, 2, "AB\r\n\x01");
    ASSERT_EQ(s.objects.RightLimit, 32);
    TextObject& o = s.objects.Objects[0];
    o.Xf = c.xf;
    o.Wf = c.wf;
    o.Hf = 8.0f;
    o.Alpha = c.alpha;
    o.Hold = c.hold;
    s.objects.Busy = 1;  // the group is still shown: no phase hands the group on
    DrawTextLayer(e, s);
    EXPECT_EQ(o.Flags, c.flags_after);
    EXPECT_FLOAT_EQ(o.Xf, c.xf_after);
    EXPECT_FLOAT_EQ(o.Wf, c.wf_after);
    EXPECT_EQ(o.Alpha, c.alpha_after);
    EXPECT_EQ(s.objects.GroupStart, 0);
  }
}

}  // namespace
}  // namespace kalv
