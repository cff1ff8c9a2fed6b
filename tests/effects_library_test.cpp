/*
 * Checks the base of the effects library: the tables and lists its set-up creates, the screen size
 * query, the random and degree helpers, the sine oscillator and the record list. Tests that need a
 * platform start their own with fixed arguments. The oscillator tests read two results from a
 * step: the returned value, which belongs to the phase before the step, and the phase left for the
 * next one. In the list test one cursor is shared by stepping, picking and inserting, so the order
 * of calls decides where a record lands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "fxlib/effects_library.h"
#include "fxlib/library_list.h"
#include "fxlib/sine_oscillator.h"
#include "platform/backend/backend.h"
#include "platform/platform.h"

namespace kalv {
namespace {

constexpr float kPi = 3.1415927f;

// --- Initialisation and screen size -------------------------------------------

TEST(EffectsLibraryInit, CreatesZeroedTablesWithTheirEntryCounts) {
  Platform p;
  InitPlatform(p, nullptr, 1);
  EffectsLibrary lib;
  // An earlier copy is dropped, whatever it held.
  lib.FontTable8.assign(3, 7);
  lib.BobList.InsertAfterCurrent();
  lib.StarList3D.InsertAfterCurrent();
  EXPECT_EQ(InitEffectsLibrary(lib, p), 0);
  // Dirties the tables and a list between the two calls, so the zero and empty checks below prove
  // that a second initialisation starts over. Index 100 is the last valid one in a table of 101
  // entries.
  lib.ColourRamp[5] = 0xFF;
  lib.LibraryTexts[100] = "x";
  lib.VectorFaces.InsertAfterCurrent();
  InitEffectsLibrary(lib, p);

  EXPECT_EQ(lib.LibraryPi, 3.1415927f);
  const std::vector<size_t> sizes = {
      lib.FontTable8.size(),  lib.FontTable16.size(),  lib.FontTable32.size(),    lib.LibraryTexts.size(),
      lib.ScrollerTable16.size(), lib.ScrollerTable32.size(), lib.RasterBars.size(), lib.StarSprites.size(),
      lib.VectorColours.size(), lib.BobTextures.size(), lib.BobQuads.size()};
  for (size_t s : sizes) EXPECT_EQ(s, 101u);
  EXPECT_EQ(lib.ColourRamp.size(), 1002u);
  EXPECT_EQ(lib.StarLayerColours.size(), 11u);
  EXPECT_EQ(lib.VectorPoints.size(), 2u);
  EXPECT_EQ(lib.VectorSurfaces.size(), 2u);
  for (int32_t v : lib.FontTable8) EXPECT_EQ(v, 0);
  EXPECT_EQ(lib.ColourRamp[5], 0u);
  EXPECT_TRUE(lib.LibraryTexts[100].empty());
  EXPECT_TRUE(lib.StarList.Empty());
  EXPECT_TRUE(lib.StarList3D.Empty());
  EXPECT_TRUE(lib.VectorFaces.Empty());
  EXPECT_TRUE(lib.BobList.Empty());
}

TEST(EffectsLibraryScreen, WindowReportsTheDesktopFullScreenTheScreen) {
  HeadlessOptions options;
  options.desktop = DisplayModeInfo{1920, 1080, 60};
  struct Case {
    bool windowed;
    int w, h;
  };
  // The window is 640 x 480 on a 1920 x 1080 desktop, so getting 1920 x 1080 back shows that the
  // window's own size is not what is reported. Full screen gives the mode that was opened, 800 x
  // 600.
  for (const Case c : {Case{true, 1920, 1080}, Case{false, 800, 600}}) {
    Platform p;
    InitPlatform(p, MakeHeadlessBackend(options), 1);
    if (c.windowed) {
      ASSERT_TRUE(OpenWindowScreen(p, 0, 0, 640, 480, true, "t", 640, 480));
    } else {
      ASSERT_TRUE(OpenFullScreen(p, 800, 600, 32, "t"));
    }
    EffectsLibrary lib;
    EXPECT_EQ(QueryScreenSize(lib, p), 0);
    EXPECT_EQ(lib.LibScreenWidth, c.w);
    EXPECT_EQ(lib.LibScreenHeight, c.h);
    ShutdownPlatform(p);
  }
}

// --- Maths helpers ------------------------------------------------------------------

TEST(EffectsLibraryMaths, RandomRangeReachesBothEnds) {
  Platform p;
  InitPlatform(p, nullptr, 12345);
  // The range -90 to 90 holds 181 values, so 5000 draws give about 27 per value. A value missing
  // from the set therefore points to a wrong range, not to bad luck.
  std::set<int32_t> seen;
  for (int i = 0; i < 5000; ++i) {
    const int32_t r = RandomRange(p, -90, 90);
    ASSERT_GE(r, -90);
    ASSERT_LE(r, 90);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 181u);  // every value, both ends included
}

TEST(EffectsLibraryMaths, RandomRangeSixteenBitArguments) {
  Platform p;
  InitPlatform(p, nullptr, 7);
  struct Case {
    int32_t a, b, result;
  };
  const Case cases[] = {
      {5, 5, 5},
      {10, 3, 3},                 // b below a: b
      {0x10003, 0x10003, 3},      // only the low 16 bits count
      {0x8000, 0x8000, -32768},   // and they are signed
  };
  for (const Case& c : cases) EXPECT_EQ(RandomRange(p, c.a, c.b), c.result) << c.a << " " << c.b;
  // The full 16-bit span stays within 16 bits.
  for (int i = 0; i < 200; ++i) {
    // This span has 65536 values, one more than an unsigned 16-bit number can hold, so a range
    // size computed in 16 bits would come out as 0.
    const int32_t r = RandomRange(p, -32768, 32767);
    ASSERT_GE(r, -32768);
    ASSERT_LE(r, 32767);
  }
}

TEST(EffectsLibraryMaths, DegreeSineAndCosine) {
  struct Case {
    float degrees, cos, sin;
  };
  // 390 degrees is a full turn plus 30, so it must give the cosine and sine of 30. The comparison
  // needs a tolerance because 90 and 180 degrees have no exact float value in radians.
  const Case cases[] = {{0, 1, 0}, {60, 0.5f, 0.8660254f}, {90, 0, 1}, {-90, 0, -1}, {180, -1, 0}, {390, 0.8660254f, 0.5f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(CosDeg(c.degrees), c.cos, 1e-6f) << c.degrees;
    EXPECT_NEAR(SinDeg(c.degrees), c.sin, 1e-6f) << c.degrees;
  }
}

// --- Sine oscillator -------------------------------------------------------------------

TEST(EffectsLibraryOscillator, OffGivesZeroAndDoesNotMove) {
  SineOscillator o{0, 100, 10.0f, 0, 0, 90.0f};
  EXPECT_EQ(StepSineOscillator(o, kPi), 0.0f);
  EXPECT_EQ(o.Phase, 90.0f);
}

TEST(EffectsLibraryOscillator, ModeOneBouncesOnOneSide) {
  // The phase counts half degrees: the value is sin(phase x pi / 360) x amplitude. Phase 180 is
  // thus the peak of 100, and 360 is the next zero crossing. In mode 1 the phase goes back by 360
  // once it passes 360, which keeps the sine on its positive half.
  SineOscillator o{1, 100, 10.0f, 0, 1, 0.0f};
  std::vector<float> phases, values;
  for (int i = 0; i < 80; ++i) {
    phases.push_back(o.Phase);
    values.push_back(StepSineOscillator(o, kPi));
  }
  EXPECT_EQ(values[0], 0.0f);
  EXPECT_NEAR(values[1], std::sin(10.0f * kPi / 360.0f) * 100.0f, 1e-4f);
  EXPECT_NEAR(values[18], 100.0f, 1e-4f);  // phase 180
  EXPECT_EQ(phases[36], 360.0f);           // not above 360: not wrapped yet
  EXPECT_NEAR(values[36], 0.0f, 1e-4f);
  EXPECT_EQ(phases[37], 10.0f);            // 370 wrapped to 10
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_GE(values[i], -1e-4f) << i;
    EXPECT_LE(phases[i], 360.0f) << i;
  }
  // The comparison starts at 37 because value 36 comes from phase 360, where the float sine is
  // only close to the exact 0 of phase 0. From phase 10 on, the same phases return every 36 steps
  // and the values match exactly.
  for (size_t i = 37; i < 73; ++i) EXPECT_EQ(values[i], values[i - 36]) << i;  // repeats
}

TEST(EffectsLibraryOscillator, ModeZeroSwingsBothWays) {
  // Mode 0 runs through the whole sine, 720 phase units. Steps of 30 land exactly on 180 and 540,
  // so both extremes of 50 and -50 are reached.
  SineOscillator o{1, 50, 30.0f, 0, 0, 0.0f};
  float low = 0, high = 0;
  for (int i = 0; i < 100; ++i) {
    const float v = StepSineOscillator(o, kPi);
    low = std::min(low, v);
    high = std::max(high, v);
    ASSERT_LE(o.Phase, 720.0f);
  }
  EXPECT_NEAR(high, 50.0f, 1e-3f);
  EXPECT_NEAR(low, -50.0f, 1e-3f);
  SineOscillator w{1, 50, 30.0f, 0, 0, 700.0f};
  StepSineOscillator(w, kPi);
  EXPECT_EQ(w.Phase, 10.0f);  // 730 - 720
}

TEST(EffectsLibraryOscillator, ModeTwoStaysOnTheOtherSideAfterItsFirstWrap) {
  // Starts at phase 100, on the positive half. The first pass runs up through 360 towards 720, and
  // after the wrap the phase stays between 360 and 720, where the sine is zero or negative.
  SineOscillator o{1, 100, 20.0f, 0, 2, 100.0f};
  bool wrapped = false;
  bool positive_before = false;
  for (int i = 0; i < 200; ++i) {
    const float before = o.Phase;
    const float v = StepSineOscillator(o, kPi);
    if (wrapped) {
      EXPECT_LE(v, 1e-4f) << "phase " << before;
      EXPECT_GE(o.Phase, 360.0f);
      EXPECT_LE(o.Phase, 720.0f);
    } else if (v > 0.0f) {
      positive_before = true;
    }
    // Set at the end of the pass, so the stricter checks above begin with the step after the wrap.
    // A falling phase can only mean a wrap here, since the speed is positive.
    if (o.Phase < before) wrapped = true;
  }
  EXPECT_TRUE(positive_before);
  EXPECT_TRUE(wrapped);
}

TEST(EffectsLibraryOscillator, NegativeSpeedAndOtherModesNeverWrap) {
  struct Case {
    int32_t mode;
    float speed, start, after_100;
  };
  // The expected phase is start + 100 x speed, for example 500 - 1000 = -500. Mode 3 ends at 1000,
  // past both the 360 and the 720 limit. Multiples of 10 this small are exact in a float, so
  // equality is a fair test.
  const Case cases[] = {{0, -10.0f, 0.0f, -1000.0f}, {1, -10.0f, 0.0f, -1000.0f}, {2, -10.0f, 500.0f, -500.0f},
                        {3, 10.0f, 0.0f, 1000.0f}};
  for (const Case& c : cases) {
    SineOscillator o{1, 100, c.speed, 0, c.mode, c.start};
    for (int i = 0; i < 100; ++i) StepSineOscillator(o, kPi);
    EXPECT_EQ(o.Phase, c.after_100) << "mode " << c.mode;
  }
}

// --- Lists ------------------------------------------------------------------------------------

struct Item {
  float key = 0;
  // Tells records with the same key apart, which the check on stable sorting needs.
  int32_t id = 0;
};

TEST(EffectsLibraryList, InsertStepPickAndSort) {
  LibraryList<Item> list;
  EXPECT_FALSE(list.Next());
  list.InsertAfterCurrent() = {1.0f, 1};  // first
  list.InsertAfterCurrent() = {3.0f, 2};  // after 1
  list.Reset();
  list.InsertAfterCurrent() = {2.0f, 3};  // before the first again
  // Pick counts from 0. The list is now 3, 1, 2 by id, so index 1 is the record with id 1, and the
  // next insert makes it 3, 1, 4, 2.
  ASSERT_NE(list.Pick(1), nullptr);
  list.InsertAfterCurrent() = {3.0f, 4};  // after record 1
  EXPECT_EQ(list.Pick(4), nullptr);
  EXPECT_EQ(list.Current()->id, 4);       // a failed pick keeps the position
  EXPECT_EQ(list.Pick(-1), nullptr);

  std::vector<int32_t> order;
  for (list.Reset(); list.Next();) order.push_back(list.Current()->id);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 1, 4, 2}));
  // Running off the end leaves no current record, as Reset does, but the two positions differ: an
  // insert after Reset goes to the front, an insert here goes to the back.
  EXPECT_EQ(list.Current(), nullptr);
  list.InsertAfterCurrent() = {NAN, 5};  // at the end
  EXPECT_EQ(list.records.back().id, 5);
  EXPECT_TRUE(std::isnan(list.records.back().key));

  // NaN compares false with everything, so a plain greater-than would not give the sort a valid
  // order. The NaN record has to be placed last explicitly.
  list.SortDescending(&Item::key);
  order.clear();
  for (list.Reset(); list.Next();) order.push_back(list.Current()->id);
  EXPECT_EQ(order, (std::vector<int32_t>{4, 2, 3, 1, 5}));  // equal keys keep their order, NaN last
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_FALSE(list.Next());
  EXPECT_EQ(list.InsertAfterCurrent().key, 0.0f);  // inserted records are zeroed
}

}  // namespace
}  // namespace kalv
