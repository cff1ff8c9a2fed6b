// The default intro's two wave scrollers, played headless: both move every
// frame, on opposite waves, and scroller 1's letters carry the sliding
// colour bar.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "effects/text/text_machinery.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

// The rows a scroller's output covers on the screen, as one picture.
std::vector<Pixel> Band(const Surface& s, int top, int height) {
  std::vector<Pixel> band;
  for (int y = top; y < top + height; ++y)
    for (int x = 0; x < s.width; ++x) band.push_back(s.At(x, y));
  return band;
}

TEST(DefaultIntroText, BothScrollersMoveAndTheBarSlidesThroughScrollerOne) {
  std::ifstream in(KALV_BINARY_DIR "/demos/default/default.kalv", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), kDemoBlockSize);
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(bytes);
  e->demo.WriteInt(setting::LateEffectOn, 0);
  ASSERT_TRUE(StartHeadlessShow(*e));
  TextMachinery& m = e->layer_states.Get<TextMachinery>();
  const WaveScroller& one = m.Scrollers[0];
  const WaveScroller& two = m.Scrollers[1];
  ASSERT_TRUE(one.Prepared && two.Prepared);
  EXPECT_NE(one.BarSprite, 0);
  EXPECT_EQ(two.BarSprite, 0);

  for (int f = 0; f < 240; ++f) RunFrame(*e);  // the text has come well onto the screen
  const Surface* out1 = &FindSprite(e->platform, static_cast<uint32_t>(one.OutputSprite))->texture->surface;
  const std::vector<Pixel> a1 = Band(*out1, 0, one.StripHeight);
  const std::vector<Pixel> b1 = Band(e->platform.back_buffer, two.Top, two.StripHeight);
  const int32_t bar = one.BarOffset;
  RunFrame(*e);
  EXPECT_NE(Band(*out1, 0, one.StripHeight), a1) << "scroller 1 moved";
  EXPECT_NE(Band(e->platform.back_buffer, two.Top, two.StripHeight), b1) << "scroller 2 moved";
  EXPECT_EQ(one.BarOffset, bar + 3);

  // Scroller 1's letters show many bar colours, scroller 2's stay white and
  // shadow only.
  std::set<Pixel> colours1, colours2;
  for (Pixel p : Band(*out1, 0, one.StripHeight)) colours1.insert(p);
  const Surface& out2 = FindSprite(e->platform, static_cast<uint32_t>(two.OutputSprite))->texture->surface;
  for (Pixel p : Band(out2, 0, two.StripHeight)) colours2.insert(p);
  EXPECT_GT(colours1.size(), 20u);
  EXPECT_LE(colours2.size(), 3u);
  EXPECT_EQ(colours1.count(PixelRGB(255, 255, 255)), 0u) << "no white is left in scroller 1";
  EXPECT_EQ(colours2.count(PixelRGB(255, 255, 255)), 1u);
}

}  // namespace
}  // namespace kalv
