// The two wave scrollers: preparing them from their slots, the colour bar's
// slide, the pre-render's output sprite and the two ways the layers draw it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "effects/text/character_sets.h"
#include "effects/text/text_effects.h"
#include "effects/text/wave_scrollers.h"
#include "fxlib/scroller.h"
#include "shell/param_fields.h"
#include "tests/test_engine.h"
#include "shell/frame_loop.h"
#include "tests/text_fixtures.h"

namespace kalv {
namespace {

// Opaque test colours chosen to tell the picture's parts apart: red and blue make the bar, white
// is the letter body, and kEdge is neither white nor black, so it shows what happens to ordinary
// letter colours.
constexpr Pixel kRed = PixelRGB(255, 0, 0);
constexpr Pixel kBlue = PixelRGB(0, 0, 255);
constexpr Pixel kWhite = PixelRGB(255, 255, 255);
constexpr Pixel kEdge = PixelRGB(10, 200, 10);

// White letters with a black top-left pixel and a green right-hand column.
Surface WhiteSheet(int c, int rows) {
  // The sheet is always 320 wide, so a cell size of 16 gives 20 letters to a row and 32 gives 10.
  // Each cell carries the same marks, so a test can check pixels whichever letter is drawn.
  Surface s(320, rows * c);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      Pixel p = kWhite;
      if (x % c == c - 1) p = kEdge;
      if (x % c == 0 && y % c == 0) p = 0;
      s.Row(y)[x] = p;
    }
  return s;
}

// Every row of a cell a colour of its own, the same in every cell and
// column, so an output pixel tells which cell row landed there.
Pixel CellRowPixel(int row) { return PixelRGB(255, static_cast<uint32_t>(10 * row + 20), 0); }
Surface RowSheet(int c, int rows) {
  Surface s(320, rows * c);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.Row(y)[x] = CellRowPixel(y % c);
  return s;
}

// The tests fill this by position, so the member order matters: amplitude, wave speed, top, scroll
// speed, bar speed, text. A default Slot has no wave and no bar.
struct Slot {
  int32_t amplitude = 0, wave_speed = 0, top = 0, scroll_speed = 16, bar_speed = 0;
  std::string text = "A";
};

struct WaveScrollersTest : ::testing::Test {
  Engine e;
  TextMachinery m;
  Surface sheet16 = WhiteSheet(16, 4);  // character set B

  void Start(int w, int h, const Slot& one, const Slot& two = Slot{}, bool script = false) {
    ASSERT_TRUE(OpenTestScreen(e, w, h));
    InitEffectsLibrary(e.fxlib, e.platform);
    e.settings.Layer11On = 1;
    e.settings.Layer12On = 1;
    Write(slot::WaveScroller1, one);
    Write(slot::WaveScroller2, two);
    PutBytes(e.demo, slot::CharsetB.offset, EncodePng(sheet16));
    PutBytes(e.demo, slot::CharsetC.offset, EncodePng(WhiteSheet(32, 6)));
    Surface bar(2, 1);
    bar.Row(0)[0] = kRed;
    bar.Row(0)[1] = kBlue;
    PutBytes(e.demo, slot::ColourBarImages.offset + slot::kColourBarImageSize, EncodePng(bar));
    PutBytes(e.demo, slot::ColourBarImages.offset + 2 * slot::kColourBarImageSize, EncodePng(bar));
    if (script) e.demo.WriteInt(slot::SequenceScript.offset, 0x01020304);
    PrepareCharacterSetB(e);
    PrepareCharacterSetC(e);
    PrepareAllTextEffects(e, m);
    SetUpTextScratch(e, m);
  }
  void Write(const SlotInfo& s, const Slot& v) {
    e.demo.WriteInt(s.offset + 0x00, v.amplitude);
    e.demo.WriteInt(s.offset + 0x04, v.wave_speed);
    e.demo.WriteInt(s.offset + 0x08, v.top);
    e.demo.WriteInt(s.offset + 0x0C, v.scroll_speed);
    e.demo.WriteInt(s.offset + 0x10, v.bar_speed);
    PutText(e.demo, s.offset + 0x14, v.text);
  }
  WaveScroller& W(int i) { return m.Scrollers[static_cast<size_t>(i)]; }
  const Surface& Output(int i) {
    return FindSprite(e.platform, static_cast<uint32_t>(W(i).OutputSprite))->texture->surface;
  }
};

TEST_F(WaveScrollersTest, PrepareReadsTheSlotsAndSizesTheStrip) {
  Slot one{20, 4, 30, 3, 0, "HELLO"};
  Slot two{10, 6, 40, -5, 2, "WORLD"};
  Start(640, 480, one, two);
  // Preparing adds one space to the end of each text.
  EXPECT_EQ(e.fxlib.LibraryTexts[2], "HELLO ");
  EXPECT_EQ(e.fxlib.LibraryTexts[3], "WORLD ");
  // The strip is one cell high plus the amplitude above and below: 16 + 2 * 20 = 56 and 32 + 2 *
  // 10 = 52. The slot's -5 is expected as speed 5.
  struct Expect {
    int i, h, top, speed;
  } expects[] = {{0, 56, 30, 3}, {1, 52, 40, 5}};
  for (const Expect& x : expects) {
    const WaveScroller& w = W(x.i);
    EXPECT_EQ(w.StripHeight, x.h);
    EXPECT_EQ(w.Top, x.top);
    EXPECT_EQ(w.CentreX, 320);
    EXPECT_EQ(w.QuadWidth, 640);
    EXPECT_EQ(w.QuadHeight, x.h);
    EXPECT_EQ(SpriteHeight(e.platform, static_cast<uint32_t>(w.OutputSprite)), x.h);
    EXPECT_TRUE(QuadExists(e.platform, static_cast<uint32_t>(w.OutputSprite)));
    const ScrollerRecord* o = FindScroller(e.fxlib, WaveScrollerCellSize(x.i), 0);
    EXPECT_EQ(o->ScrollSpeed, x.speed);
    // The text's rest line lies one amplitude below the strip's upper edge, which leaves equal
    // room for the wave both ways.
    EXPECT_EQ(o->Y, w.Amplitude);
    EXPECT_EQ(o->StripWidth, 640 + 2 * WaveScrollerCellSize(x.i));
  }
  EXPECT_EQ(W(0).BarSprite, 0) << "bar speed 0: no bar";
  EXPECT_NE(W(1).BarSprite, 0);
}

TEST_F(WaveScrollersTest, TopMinusOneCentres) {
  for (bool script : {false, true}) {
    Engine fresh;
    // Each pass takes an unopened platform for Start to open; the used one goes away with fresh.
    // The demo block stays in e.
    std::swap(e.platform, fresh.platform);
    m = TextMachinery{};
    Start(640, 480, Slot{70, 0, -1, 1, 0, "A"}, Slot{}, script);
    EXPECT_EQ(W(0).StripHeight, 156);
    // The strip is 16 + 2 * 70 = 156 high. Without a script Top is the upper edge, (480 - 156) / 2
    // = 162; with one it is the centre line, 480 / 2 = 240.
    EXPECT_EQ(W(0).Top, script ? 240 : 162);
  }
}

TEST_F(WaveScrollersTest, AmplitudeIsKeptToWhatFitsOnTheScreen) {
  Start(640, 480, Slot{1000, 0, 0, 1, 0, "A"}, Slot{-7, 0, 0, 1, 0, "A"});
  EXPECT_EQ(W(0).Amplitude, 232);
  EXPECT_EQ(W(0).StripHeight, 480);
  // A negative amplitude keeps its strip of 2 x amplitude + 32 rows.
  EXPECT_EQ(W(1).Amplitude, -7);
  EXPECT_EQ(W(1).StripHeight, 18);
  EXPECT_EQ(SpriteHeight(e.platform, static_cast<uint32_t>(W(1).OutputSprite)), 18);
}

// Amplitude -4: the unbent strip's top is at y = -4 and the slices move
// up from there by up to 4 rows, so the 8 rows grabbed from the top of the
// back buffer show cell rows 4 + |dy| on. dy = round(-4 sin(x / 2 degrees))
// is 0 for columns up to 14, -1 up to 44 and -2 from 45.
TEST_F(WaveScrollersTest, ANegativeAmplitudeGivesAStripOfTwiceItPlusTheCell) {
  sheet16 = RowSheet(16, 4);
  Start(64, 48, Slot{-4, 0, 0, 16, 0, "AAAAAAAA"});
  ASSERT_EQ(W(0).StripHeight, 8);
  for (int f = 0; f < 5; ++f) PreRenderWaveScroller1(e, m);  // the text fills the screen
  const Surface& out = Output(0);
  ASSERT_EQ(out.height, 8);
  struct Case {
    int x, dy;
  } cases[] = {{0, 0}, {14, 0}, {15, -1}, {30, -1}, {44, -1}, {45, -2}, {63, -2}};
  for (const Case& c : cases) {
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(out.At(c.x, row), CellRowPixel(row + 4 - c.dy)) << "column " << c.x << " row " << row;
    }
  }
}

// From -8 (-16 for scroller 2) down the strip has no rows: nothing is
// prepared and the layers draw nothing.
TEST_F(WaveScrollersTest, AnAmplitudeWithoutRowsDrawsNothing) {
  const std::pair<int32_t, int32_t> cases[] = {{-8, -16}, {-1000, -1000}, {INT32_MIN, INT32_MIN}};
  for (const auto& [amplitude, amplitude2] : cases) {
    Engine fresh;
    std::swap(e.platform, fresh.platform);
    m = TextMachinery{};
    Start(64, 48, Slot{amplitude, 3, 0, 16, 2, "A"}, Slot{amplitude2, 3, 0, 16, 2, "A"});
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(W(i).StripHeight, 0) << amplitude;
      EXPECT_EQ(W(i).Prepared, 0) << amplitude;
    }
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, 0x00FF00);
    PreRenderWaveScroller1(e, m);
    PreRenderWaveScroller2(e, m);
    DrawWaveScroller1(e, m);
    DrawWaveScroller2(e, m);
    EXPECT_EQ(e.platform.back_buffer.At(0, 0), PixelFromColour(0x00FF00)) << amplitude;
  }
}

TEST_F(WaveScrollersTest, BarOffsetSlidesAndJumps) {
  Start(640, 480, Slot{0, 0, 0, 1, 3, "A"}, Slot{0, 0, 0, 1, -3, "A"});
  // Both offsets start at 0. Adding 3 reaches the right-hand limit at once, so the first bar jumps
  // to -640 before it slides; the second simply moves left.
  const int one[] = {-640, -637, -634};
  const int two[] = {-3, -6, -9};
  for (int f = 0; f < 3; ++f) {
    PreRenderWaveScroller1(e, m);
    PreRenderWaveScroller2(e, m);
    EXPECT_EQ(W(0).BarOffset, one[f]);
    EXPECT_EQ(W(1).BarOffset, two[f]);
  }
  W(0).BarOffset = -3;   // reaches 0: back to -640
  W(1).BarOffset = -638;  // reaches -641: back to 0
  PreRenderWaveScroller1(e, m);
  PreRenderWaveScroller2(e, m);
  EXPECT_EQ(W(0).BarOffset, -640);
  EXPECT_EQ(W(1).BarOffset, 0);
}

TEST_F(WaveScrollersTest, WavesTravelInOppositeDirections) {
  Start(640, 480, Slot{8, 5, 0, 1, 0, "A"}, Slot{8, 5, 0, 1, 0, "A"});
  // The same slot speed gets opposite signs, and one pre-render moves the phase by one drift.
  EXPECT_FLOAT_EQ(e.fxlib.ScrollerTable16[0].PhaseDrift, -5.0f);
  EXPECT_FLOAT_EQ(e.fxlib.ScrollerTable32[0].PhaseDrift, 5.0f);
  PreRenderWaveScroller1(e, m);
  PreRenderWaveScroller2(e, m);
  EXPECT_FLOAT_EQ(e.fxlib.ScrollerTable16[0].Phase, -5.0f);
  EXPECT_FLOAT_EQ(e.fxlib.ScrollerTable32[0].Phase, 5.0f);
}

TEST_F(WaveScrollersTest, ColourBarShowsThroughTheWhiteOfTheLetters) {
  Start(64, 48, Slot{0, 0, 0, 16, 3, "A"});
  PreRenderWaveScroller1(e, m);  // "A" painted right of the screen
  PreRenderWaveScroller1(e, m);  // painted at 48..63
  // At speed 16 the second call puts the letter's left edge at 64 - 16 = 48, so x = 48 is its
  // black corner, x = 50 is white and x = 63 is the green column.
  const Surface& out = Output(0);
  EXPECT_EQ(out.At(50, 3), kBlue) << "white lets the bar's right half show";
  EXPECT_EQ(out.At(48, 0), 0u) << "black is copied over the bar";
  EXPECT_EQ(out.At(63, 3), kEdge) << "other colours are copied";
  EXPECT_EQ(out.At(10, 3), 0u) << "the strip's empty part is black";
}

TEST_F(WaveScrollersTest, WithoutABarTheLettersAreCopiedOntoBlack) {
  Start(64, 48, Slot{0, 0, 0, 16, 0, "A"});
  PreRenderWaveScroller1(e, m);
  PreRenderWaveScroller1(e, m);
  EXPECT_EQ(Output(0).At(50, 3), kWhite);
  EXPECT_EQ(Output(0).At(10, 3), 0u);
}

TEST_F(WaveScrollersTest, LayerDrawsTheSpriteAtTopOrTheQuadAtItsCentre) {
  for (bool script : {false, true}) {
    Engine fresh;
    std::swap(e.platform, fresh.platform);
    m = TextMachinery{};
    Start(64, 48, Slot{0, 0, 20, 16, 0, "A"}, Slot{}, script);
    PreRenderWaveScroller1(e, m);
    PreRenderWaveScroller1(e, m);
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, 0x00FF00);
    Begin3DScene(e.platform);
    DrawWaveScroller1(e, m);
    End3DScene(e.platform);
    // Without a script top is the upper edge; with one it is the centre line
    // of the 16-row quad.
    const int top = script ? 12 : 20;
    EXPECT_EQ(e.platform.back_buffer.At(50, top + 3), kWhite) << script;
    // Black in the output sprite is not drawn: this column is black in the strip, yet the cleared
    // green remains.
    EXPECT_EQ(e.platform.back_buffer.At(10, top + 3), PixelFromColour(0x00FF00)) << script;
  }
}

TEST_F(WaveScrollersTest, RestartKeepsSpeedAndBarOffsetAndRebuildsTheRest) {
  Start(640, 480, Slot{10, 2, 5, 3, 4, "ABC"});
  SetWaveScrollerSpeed(e, m, 0, -7);  // as a text-page code would
  for (int f = 0; f < 5; ++f) PreRenderWaveScroller1(e, m);
  // With speed 4 the five calls give -640, -636, -632, -628 and -624, so a reset to 0 would be
  // noticed.
  const int32_t bar = W(0).BarOffset;
  const int32_t output = W(0).OutputSprite;
  e.demo.WriteInt(slot::WaveScroller1.offset, 20);       // amplitude
  e.demo.WriteInt(slot::WaveScroller1.offset + 12, 1);   // scroll speed: not read again
  PrepareWaveScroller1Part(e, m);
  const ScrollerRecord& o = e.fxlib.ScrollerTable16[0];
  // The 7 comes from the speed set at run time, not from the slot's old 3 or new 1, while the
  // height follows the new amplitude: 16 + 2 * 20 = 56.
  EXPECT_EQ(o.ScrollSpeed, 7);
  EXPECT_EQ(o.Position, 1);
  EXPECT_FLOAT_EQ(o.Phase, 0.0f);
  EXPECT_EQ(W(0).BarOffset, bar);
  EXPECT_EQ(W(0).StripHeight, 56);
  EXPECT_FALSE(SpriteExists(e.platform, static_cast<uint32_t>(output))) << "the old output is freed";
}

TEST_F(WaveScrollersTest, EndFreesTheObjectAndSwitchedOffScrollersDrawNothing) {
  Start(64, 48, Slot{0, 0, 0, 16, 0, "A"});
  // The handle is saved first because ending the scroller sets the record's field to 0.
  const auto strip = static_cast<uint32_t>(e.fxlib.ScrollerTable16[0].StripSprite);
  EXPECT_FALSE(EndWaveScroller1(e, m));
  EXPECT_FALSE(SpriteExists(e.platform, strip));
  EXPECT_EQ(e.fxlib.ScrollerTable16[0].StripSprite, 0);
  PreRenderWaveScroller1(e, m);  // an empty object draws nothing and does not fail

  // This engine never gets its layer switches set, so preparing makes no output sprite and both
  // calls must leave the cleared back buffer alone.
  Engine off;
  ASSERT_TRUE(OpenTestScreen(off, 64, 48));
  InitEffectsLibrary(off.fxlib, off.platform);
  TextMachinery none;
  PrepareAllTextEffects(off, none);
  SetUpTextScratch(off, none);
  EXPECT_EQ(none.Scrollers[0].OutputSprite, 0);
  SelectTarget(off.platform, kBackBuffer);
  ClearTarget(off.platform, 0x00FF00);
  PreRenderWaveScroller1(off, none);
  DrawWaveScroller1(off, none);
  EXPECT_EQ(off.platform.back_buffer.At(0, 0), PixelFromColour(0x00FF00));
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// Through the registry: the timeline starts layer 11 at tick 1, ends it at
// tick 2 (freeing its object) and prepares it again for the next round.
TEST(WaveScrollerTimeline, EndFreesTheObjectAndANewRoundRebuildsIt) {
  Engine e;
  DemoDescription& d = e.demo;
  std::memcpy(d.bytes.data(), DemoMagic().data(), kDemoMagicSize);
  d.WriteInt(setting::Layer11On, 1);
  d.WriteInt(setting::DisplayMode, 1);
  d.WriteInt(setting::Width, 64);
  d.WriteInt(setting::Height, 48);
  d.WriteInt(setting::FrameRate, 60);
  PutBytes(d, slot::CharsetB.offset, EncodePng(CellSheet(16, 4)));
  d.WriteInt(slot::WaveScroller1.offset + 0x0C, 5);  // scroll speed
  PutText(d, slot::WaveScroller1.offset + 0x14, "LOOP");
  namespace entry = field::TimelineEntries::Entry;
  const uint32_t entries = slot::TimelineEntries.offset;
  // Entry k names layer k, so entry 11 is layer 11, the only one set to take part.
  for (uint32_t k = 0; k < 25; ++k) d.WriteInt(entries + entry::Layer.OffsetIn(k), static_cast<int32_t>(k));
  d.WriteInt(entries + entry::TakesPart.OffsetIn(11), 1);
  d.WriteInt(entries + entry::StartTick.OffsetIn(11), 1);
  d.WriteInt(entries + entry::EndTick.OffsetIn(11), 2);
  d.WriteInt(field::TimelineHeader::LoopLength, 3);
  d.WriteInt(field::TimelineHeader::TickLength, 0);  // a tick on every frame
  ASSERT_TRUE(StartHeadlessShow(e));
  // A reference into the table, so the checks below see the record's current state after each
  // frame.
  const ScrollerRecord& o = e.fxlib.ScrollerTable16[0];
  ASSERT_NE(o.StripSprite, 0) << "prepared before the first frame";
  const int32_t first_strip = o.StripSprite;
  // The limit of 100 frames turns a stuck timeline into a failed check instead of an endless loop.
  const auto run_to_tick = [&](int32_t tick) {
    for (int f = 0; f < 100 && e.timeline.tick < tick; ++f) RunFrame(e);
    ASSERT_EQ(e.timeline.tick, tick);
  };
  run_to_tick(1);  // layer 11 starts
  EXPECT_EQ(e.layers[11].visible, 1);
  // 64 is the screen width, where the text waits just outside the right edge.
  EXPECT_NE(o.Offset, 64) << "the pre-render moved the text";
  run_to_tick(2);  // it ends and its object is freed
  EXPECT_EQ(e.layers[11].visible, 0);
  EXPECT_EQ(o.StripSprite, 0);
  EXPECT_FALSE(SpriteExists(e.platform, static_cast<uint32_t>(first_strip)));
  // Past the loop length the counter starts over and a new round prepares
  // the scroller again.
  for (int f = 0; f < 100 && e.timeline.tick != 0; ++f) RunFrame(e);
  ASSERT_EQ(e.timeline.tick, 0);
  EXPECT_NE(o.StripSprite, 0);
  // The new round starts the text from its beginning, with the slot's speed of 5.
  EXPECT_EQ(o.Position, 1);
  EXPECT_EQ(o.ScrollSpeed, 5);
}

}  // namespace
}  // namespace kalv
