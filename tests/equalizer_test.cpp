// The equalizer (layer 15) on tiny bar pictures, and the spectrum read-out
// it draws from.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "music/equalizer.h"
#include "music/spectrum.h"
#include "platform/codecs/image_codec.h"
#include "shell/engine.h"
#include "tests/test_engine.h"
#include "tests/text_picture.h"

namespace kalv {
namespace {

namespace f = field::EqualizerParams;

// Bars are drawn in the colour that the picture helper prints as '#', so a sprite can be compared
// with rows of text.
const uint32_t kBar = ColourFromPixel(CharPixel('#'));

// Gives each test a fresh engine with a 32 x 32 screen and the equalizer switched on. A test
// writes its parameters and slots into the demo block first and then calls PrepareEqualizer, which
// takes them over into the state q.
class EqualizerTest : public ::testing::Test {
 protected:
  std::unique_ptr<Engine> e = std::make_unique<Engine>();
  // Refers into the engine held by e, so it has to be declared after e, and it dangles as soon as
  // e is given another engine.
  Equalizer& q = StateOf<Equalizer>(*e);

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(*e, 32, 32));
    e->settings.EqualizerOn = 1;
  }
  // An 8 x 8 picture (scales 1/16) unless told otherwise.
  void Params(int32_t style, int32_t interval = 0, float scale = 0.0625f, int32_t amplitude = 1) {
    e->demo.WriteInt(f::Style, style);
    e->demo.WriteInt(f::Colour, int32_t(kBar));
    e->demo.WriteInt(f::Background, 0);
    e->demo.WriteInt(f::Alpha, 255);
    e->demo.WriteInt(f::Amplitude, amplitude);
    e->demo.WriteInt(f::Interval, interval);
    // The block stores a float as its 32-bit pattern, so the scale is written bit for bit and not
    // converted to an integer. A scale of 1 gives 128 pixels, and 0.0625 x 128 = 8.
    e->demo.WriteInt(f::ScaleX, std::bit_cast<int32_t>(scale));
    e->demo.WriteInt(f::ScaleY, std::bit_cast<int32_t>(scale));
  }
  // Four non-zero bytes at the start of the slot are enough for the module to count as loaded.
  // Call this before PrepareEqualizer, which does the loading.
  void MarkSpectrumModule() {
    std::span<uint8_t> m = e->demo.SlotBytes(slot::SpectrumModule);
    std::fill_n(m.begin(), 4, uint8_t{'k'});
  }
  Picture Sprite(int32_t n) { return ToPicture(FindSprite(e->platform, uint32_t(n))->texture->surface); }
  // A sine of `hz` at `amplitude` in the played-sound history, ending now.
  void PlaySine(double hz, double amplitude) {
    // Holds 2048 frames of left and right samples, both with the same value.
    std::vector<int16_t> stereo(2 * 2048);
    for (size_t i = 0; i < 2048; ++i) {
      const auto v = int16_t(std::lround(amplitude * std::sin(2 * 3.14159265358979 * hz * double(i) / 44100)));
      stereo[2 * i] = stereo[2 * i + 1] = v;
    }
    // Writes from position 0 and puts the play position right behind the last frame. A second call
    // replaces the first sound completely, which the interval test uses to turn a tone into
    // silence.
    WriteSampleHistory(e->played_sound.history, 0, stereo.data(), 2048);
    e->played_sound.now = 2048;
  }
};

TEST_F(EqualizerTest, WideBarsRiseAtOnceAndTheirPeaksFallByTwo) {
  Params(3);
  PrepareEqualizer(*e, q);
  ASSERT_TRUE(q.Prepared);
  ASSERT_EQ(q.W, 8);
  ASSERT_EQ(q.H, 8);
  // At this size style 3 draws four bars, each 2 pixels wide, from values 0, 64, 128 and 192. The
  // level is 1 + value x 0.00415: 500 gives 3.08, and 2000 gives 9.3, which is cut to 7. A silent
  // bar keeps level 1, the bottom row.
  std::array<int16_t, 256> v{};
  v[64] = 1000;  // level 5.15
  v[128] = 2000;  // above the picture: lowered to h - 1
  v[192] = 500;  // level 3.08
  DrawEqualizerBars(*e, q, v.data());
  EXPECT_EQ(Sprite(q.BarSprite), (Picture{
                                     "........",
                                     "....##..",
                                     "....##..",
                                     "..####..",
                                     "..####..",
                                     "..######",
                                     "..######",
                                     "########",
                                 }));
  // Silence: every bar shows its peak lowered by 2, never below level 1.
  v.fill(0);
  // The peaks left by the first draw were 1, 5.15, 7 and 3.08. Lowered by 2 they show as 1, 3, 5
  // and 1 rows, the first one being held at 1.
  DrawEqualizerBars(*e, q, v.data());
  EXPECT_EQ(Sprite(q.BarSprite), (Picture{
                                     "........",
                                     "........",
                                     "........",
                                     "....##..",
                                     "....##..",
                                     "..####..",
                                     "..####..",
                                     "########",
                                 }));
}

TEST_F(EqualizerTest, EachStyleDrawsItsShape) {
  struct Case {
    const char* what;
    int32_t style;
    int16_t value;
    Picture picture;
  };
  const Case cases[] = {
      // Bars of 1 pixel at every 1/16 pixel: the last drawn covers each
      // column; a loud level stops at h - 1.
      {"style 1, loud", 1, 30000, {"........", "########", "########", "########", "########", "########", "########", "########"}},
      // The line at h/2 + level, 4 + 1000 x 0.001953 x 1.0625 = 6.07, from
      // the first point (-1/16, 0) on.
      {"style 2", 2, 1000, {"#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "########", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own engine, so no peaks carry over from the style before. The fixture's q
    // still refers to the engine just destroyed, which is why the state is fetched again as eq,
    // and the screen and the setting made in SetUp have to be repeated.
    e = std::make_unique<Engine>();
    ASSERT_TRUE(OpenTestScreen(*e, 32, 32));
    e->settings.EqualizerOn = 1;
    Params(c.style);
    Equalizer& eq = StateOf<Equalizer>(*e);
    PrepareEqualizer(*e, eq);
    std::array<int16_t, 256> v{};
    v.fill(c.value);
    DrawEqualizerBars(*e, eq, v.data());
    EXPECT_EQ(Sprite(eq.BarSprite), c.picture);
  }
}

TEST_F(EqualizerTest, StyleZeroAtScaleOneFitsItsFirst64BarsTwoPixelsWide) {
  Params(0, 0, 1.0f, 0);  // 128 x 128, amplitude factor 1
  PrepareEqualizer(*e, q);
  std::array<int16_t, 256> v{};
  // Bar k covers columns 2k and 2k + 1, so bar 63 fills the last two, 126 and 127. It is centred
  // on row 64 and twice its level high: 2 x 19.5 = 39 rows, 44 to 82.
  v[63] = 10000;  // level 19.5: rows 44 to 82
  for (size_t k = 64; k < 256; ++k) v[k] = 30000;  // clipped away
  DrawEqualizerBars(*e, q, v.data());
  const Surface& s = FindSprite(e->platform, uint32_t(q.BarSprite))->texture->surface;
  // Indexes the pixels row by row; the factor 128 is the width of this picture and fits no other
  // scale.
  const auto at = [&](int x, int y) { return PixelChar(s.pixels[size_t(y) * 128 + size_t(x)]); };
  for (int x : {126, 127}) {
    EXPECT_EQ(at(x, 43), '.');
    EXPECT_EQ(at(x, 44), '#');
    EXPECT_EQ(at(x, 82), '#');
    EXPECT_EQ(at(x, 83), '.');
  }
  // Bar 62 is silent: one row at 64 - 0.5, rounded to even.
  EXPECT_EQ(at(125, 63), '.');
  EXPECT_EQ(at(125, 64), '#');
  EXPECT_EQ(at(125, 65), '.');
}

TEST_F(EqualizerTest, TheIntervalRedrawsEveryThirdFrameTheFirstIncluded) {
  MarkSpectrumModule();
  // An interval of 2 means two frames are skipped after each drawn one, so frames 1 and 4 redraw.
  Params(3, 2);
  PrepareEqualizer(*e, q);
  ASSERT_TRUE(SpectrumModuleLoaded(q.Module));
  PlaySine(1000, 30000);
  DrawEqualizer(*e, q);  // frame 1: drawn
  const Picture loud = Sprite(q.BarSprite);
  EXPECT_NE(loud, Picture(8, "........"));
  // The sound turns silent before frames 2 and 3. A redraw would lower the peaks, so an unchanged
  // picture proves that none took place.
  PlaySine(1000, 0);
  DrawEqualizer(*e, q);
  DrawEqualizer(*e, q);
  EXPECT_EQ(Sprite(q.BarSprite), loud) << "frames 2 and 3 keep the picture";
  DrawEqualizer(*e, q);  // frame 4: the peaks fall
  EXPECT_NE(Sprite(q.BarSprite), loud);
}

TEST_F(EqualizerTest, WithoutASpectrumModuleTheBarsRest) {
  Params(3);
  PrepareEqualizer(*e, q);
  ASSERT_FALSE(SpectrumModuleLoaded(q.Module));
  // A loud tone is in the history, so the flat row below is due to the absent module and not to a
  // lack of sound.
  PlaySine(1000, 30000);
  DrawEqualizer(*e, q);
  EXPECT_EQ(q.LastReadout, nullptr);
  EXPECT_EQ(Sprite(q.BarSprite),
            (Picture{"........", "........", "........", "........", "........", "........", "........", "########"}));
}

TEST_F(EqualizerTest, StyleSevenIsStyleOneSeenThroughTheTexture) {
  Surface texture(4, 4);
  std::fill(texture.pixels.begin(), texture.pixels.end(), CharPixel('T'));
  const std::vector<uint8_t> png = EncodePng(texture);
  std::span<uint8_t> slot = e->demo.SlotBytes(slot::EqualizerTexture);
  // The encoded image has to fit the slot, or the copy below would write past its end.
  ASSERT_LE(png.size(), slot.size());
  std::copy(png.begin(), png.end(), slot.begin());
  Params(7);
  PrepareEqualizer(*e, q);
  ASSERT_TRUE(q.Prepared);
  // Style 7 is split while preparing: the shape becomes style 1, and the texture is remembered in
  // a flag of its own.
  EXPECT_EQ(q.Style, 1);
  EXPECT_TRUE(q.Textured);
  std::array<int16_t, 256> v{};
  v.fill(30000);
  // Leaves peaks at the full level of 7. The DrawEqualizer call below redraws at once, since the
  // interval is 0, and brings them down to 5, the number of textured rows expected.
  DrawEqualizerBars(*e, q, v.data());
  const int32_t screen_target = e->platform.target;
  DrawEqualizer(*e, q);  // frame 1 redraws from the (missing) read-out first
  EXPECT_EQ(e->platform.target, screen_target) << "the target is restored";
  // Without a spectrum module the redraw rests every bar at 0; the peaks of
  // the first draw still stand, 2 lower.
  EXPECT_EQ(Sprite(q.CompositeSprite), (Picture{
                                           "........",
                                           "........",
                                           "........",
                                           "TTTTTTTT",
                                           "TTTTTTTT",
                                           "TTTTTTTT",
                                           "TTTTTTTT",
                                           "TTTTTTTT",
                                       }))
      << "the texture shows where the bars are: their peaks of 7 lowered by 2";
}

TEST_F(EqualizerTest, TheStyleCodeSetsAStyleOrDrawsAnotherOne) {
  Params(2);
  PrepareEqualizer(*e, q);
  char note[64];
  // The last number of the request is the style: 0 to 5 is taken over, and 6 is refused and leaves
  // the style as it was.
  EXPECT_TRUE(EqualizerCode(*e, q, ShowRequest{'W', -1, 4}, note, sizeof note));
  EXPECT_EQ(q.Style, 4);
  EXPECT_FALSE(EqualizerCode(*e, q, ShowRequest{'W', -1, 6}, note, sizeof note));
  EXPECT_EQ(q.Style, 4);
  // With -1 the code picks a style itself, which must differ from the current one. A plain draw
  // among six styles would repeat at least once in 20 rounds with a chance of about 97 percent, so
  // the loop would show it.
  for (int i = 0; i < 20; ++i) {
    const int32_t before = q.Style;
    EXPECT_TRUE(EqualizerCode(*e, q, ShowRequest{'W', -1, -1}, note, sizeof note));
    EXPECT_NE(q.Style, before);
    EXPECT_GE(q.Style, 0);
    EXPECT_LE(q.Style, 5);
  }
}

TEST_F(EqualizerTest, TheTailUnloadsTheModuleAndSwitchesTheEqualizerOff) {
  MarkSpectrumModule();
  Params(1);
  PrepareEqualizer(*e, q);
  ASSERT_TRUE(SpectrumModuleLoaded(q.Module));
  ReleaseEqualizer(*e, q);
  EXPECT_FALSE(SpectrumModuleLoaded(q.Module));
  EXPECT_EQ(e->settings.EqualizerOn, 0);
}

TEST(Spectrum, ASineLightsItsOwnBandAndSilenceNone) {
  SpectrumModule m;
  const uint8_t marker[4] = {1, 2, 3, 4};
  ASSERT_TRUE(LoadSpectrumModule(m, marker));
  // The assignment yields m itself, so the load is tried on a module that has just been reset, not
  // on the one loaded above.
  EXPECT_FALSE(LoadSpectrumModule(m = SpectrumModule{}, std::span<const uint8_t>())) << "an empty slot: no module";
  ASSERT_TRUE(LoadSpectrumModule(m, marker));
  PlayedSound sound;
  // A loaded module returns levels even before any sound was played, all of them 0. A null pointer
  // is kept for the case without a module, checked at the end.
  const int16_t* silent = SpectrumGetFft(m, sound);
  ASSERT_NE(silent, nullptr);
  EXPECT_TRUE(std::all_of(silent, silent + kSpectrumBands, [](int16_t v) { return v == 0; }));

  const auto levels_of = [&](double amplitude) {
    std::vector<int16_t> stereo(2 * kSpectrumWindow);
    for (size_t i = 0; i < size_t(kSpectrumWindow); ++i) {
      // Fills the left channel and leaves the right one at 0. Averaging the two would cost 6 dB, a
      // tenth of the scale, and put the top near 29490, below the 31000 asked for further down.
      stereo[2 * i] = int16_t(std::lround(amplitude * std::sin(2 * 3.14159265358979 * 1000.0 * double(i) / 44100)));
    }
    // Starts far from position 0, so the read-out has to follow the play position instead of
    // reading the history from its beginning.
    WriteSampleHistory(sound.history, 100000, stereo.data(), size_t(kSpectrumWindow));
    sound.now = 100000 + kSpectrumWindow;
    const int16_t* v = SpectrumGetFft(m, sound);
    // Copies the levels out, so that the results for different amplitudes can be compared after
    // further read-outs.
    return std::vector<int16_t>(v, v + kSpectrumBands);
  };
  const std::vector<int16_t> loud = levels_of(32767);
  // 1 kHz is band 256 / 9 x log2(1000 / 40) = 132.
  const auto top = std::max_element(loud.begin(), loud.end()) - loud.begin();
  EXPECT_NEAR(double(top), 132.0, 1.0);
  EXPECT_GT(loud[size_t(top)], 31000);
  // By the same formula band 20 lies near 65 Hz and band 250 near 17.7 kHz, both far from the 1
  // kHz tone, so they must stay below half its level.
  EXPECT_LT(loud[20], loud[size_t(top)] / 2);
  EXPECT_LT(loud[250], loud[size_t(top)] / 2);
  const std::vector<int16_t> half = levels_of(16384);
  // 6 dB down of the 60 shown: a tenth of the scale lower.
  EXPECT_NEAR(double(loud[size_t(top)] - half[size_t(top)]), 3277.0, 200.0);
  // The quieter sound was read in between, so equal levels also show that nothing of it lingers in
  // the module.
  EXPECT_EQ(levels_of(32767), loud) << "the same sound gives the same levels";
  UnloadSpectrumModule(m);
  EXPECT_EQ(SpectrumGetFft(m, sound), nullptr);
}

}  // namespace
}  // namespace kalv
