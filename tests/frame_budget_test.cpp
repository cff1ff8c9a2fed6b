// Descriptions that ask one layer to cover the screen thousands of times a
// frame: every layer's quads stop at its pixel budget, so a frame costs a
// few screen fills whatever the description says, and the layer still draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "effects/common/quad_budget.h"
#include "fxlib/bob_object_records.h"
#include "fxlib/vector_object_records.h"
#include "shell/layer_dispatch.h"
#include "shell/param_fields.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

constexpr int kW = 320, kH = 240;

Surface Filled(int w, int h, Pixel colour) {
  Surface s(w, h);
  std::fill(s.pixels.begin(), s.pixels.end(), colour);
  return s;
}

void PutEntry(DemoDescription& d, const SlotInfo& chain, const std::string& text) {
  d.WriteInt(chain.offset, static_cast<int32_t>(text.size()));
  std::memcpy(d.bytes.data() + chain.offset + 4, text.data(), text.size());
}

// A full screen of kW x kH without fade that shows layer `id` alone.
DemoDescription OneLayerShow(int32_t id, const SettingField& on) {
  DemoDescription d;
  d.WriteInt(setting::DisplayMode, 1);
  d.WriteInt(setting::Width, kW);
  d.WriteInt(setting::Height, kH);
  d.WriteInt(setting::FadeOn, 0);
  d.WriteInt(on, 1);
  d.WriteInt(field::TimelineHeader::LoopLength, -1);
  d.WriteInt(field::TimelineHeader::TickLength, 25);
  for (uint32_t k = 0; k < 25; ++k) {
    d.WriteInt(field::TimelineEntries::Entry::Layer, static_cast<int32_t>(k), k);
    d.WriteInt(field::TimelineEntries::Entry::TakesPart, static_cast<int32_t>(k) == id, k);
  }
  return d;
}

// 4096 bobs at the centre, each about 9000 pixels wide.
void BobBomb(DemoDescription& d) {
  SetField(d, field::Layer8Params::X, static_cast<float>(kW / 2));
  SetField(d, field::Layer8Params::Y, static_cast<float>(kH / 2));
  std::string text;
  for (int32_t i = 0; i < kMaxBobs; ++i) text += "Data 0,0,0,0,10000,0\n";
  PutEntry(d, slot::Layer8Objects, text);
  ASSERT_TRUE(SetImageSlot(d, slot::Layer8Textures, Filled(4, 4, 0x3060C0)));
}

// The most faces a vector object holds, each one quad far larger than the
// screen.
void FaceBomb(DemoDescription& d) {
  SetField(d, field::Layer6Params::X, static_cast<float>(kW / 2));
  SetField(d, field::Layer6Params::Y, static_cast<float>(kH / 2));
  std::string text = "Points = 3\nData -5000,-5000,0\nData 5000,-5000,0\nData 5000,5000,0\nData -5000,5000,0\n";
  text += "Surfaces = " + std::to_string(kMaxVectorSurfaces) + "\nColor 1,200,0,0\n";
  for (int32_t i = 0; i <= kMaxVectorSurfaces; ++i) text += "Poly 0,1,2,3,1,255,0\n";
  PutEntry(d, slot::Layer6Objects, text);
}

// As many walkers as the sprites allow, each 40 screens wide.
void WalkerBomb(DemoDescription& d) {
  SetField(d, field::Layer7Params::Count, 100000);
  SetField(d, field::Layer7Params::Scale, 400000);
  SetField(d, field::Layer7Params::AlphaPercent, 100);
  ASSERT_TRUE(SetImageSlot(d, slot::Layer7Image, Filled(4, 4, 0x40C040)));
}

// Eight bands of pictures a tenth of a pixel wide and taller than the
// screen: each band is thousands of copies side by side.
void BandBomb(DemoDescription& d) {
  namespace f = field::Layer23ParamsMore::Object;
  ASSERT_TRUE(SetImageSlot(d, slot::Layer23Pictures, Filled(1, 4096, 0xC04040)));
  for (uint32_t i = 0; i < 8; ++i) {
    d.WriteInt(f::On, 1, i);
    d.WriteInt(f::X, std::bit_cast<int32_t>(kW / 2.0f), i);
    d.WriteInt(f::Y, std::bit_cast<int32_t>(kH / 2.0f), i);
    d.WriteInt(f::Alpha, 255, i);
    d.WriteInt(f::Scale, std::bit_cast<int32_t>(10.0f), i);
    d.WriteInt(f::Motion, 5, i);
    d.WriteInt(f::Speed, std::bit_cast<int32_t>(0.5f), i);
  }
}

TEST(FrameBudget, EachLayerStopsAtItsPixelBudgetAndStillDraws) {
  struct Case {
    const char* name;
    int32_t id;
    const SettingField& on;
    std::function<void(DemoDescription&)> build;
  } cases[] = {
      {"bob object", 8, setting::Layer8On, BobBomb},
      {"vector object", 6, setting::Layer6On, FaceBomb},
      {"walking sprites", 7, setting::Layer7On, WalkerBomb},
      {"picture bands", 23, setting::Layer23On, BandBomb},
  };
  const int64_t budget = kQuadScreensPerLayer * kW * kH;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = std::make_unique<Engine>();
    e->demo = OneLayerShow(c.id, c.on);
    c.build(e->demo);
    ASSERT_TRUE(StartHeadlessShow(*e));
    ASSERT_EQ(LayerQuadPixelBudget(e->platform), budget);
    int64_t most = 0;
    for (int frame = 0; frame < 4; ++frame) {
      const int64_t before = e->platform.quad_pixels_drawn;
      RunFrame(*e);
      most = std::max(most, e->platform.quad_pixels_drawn - before);
    }
    EXPECT_LE(most, budget);
    // The layer draws up to its budget: at least one screen, with quads left out.
    EXPECT_GE(most, int64_t{kW} * kH);
    EXPECT_GT(e->platform.quads_left_out, 0);
  }
}

// Outside a layer (the screen fade) and with the budget closed, quads are
// not limited; with it open, a quad that costs more than is left is not
// drawn, but a smaller one after it still is.
TEST(FrameBudget, QuadsCostTheirBoxInsideTheClip) {
  Engine e;
  ASSERT_TRUE(OpenTestScreen(e, 100, 50));
  Platform& p = e.platform;
  ASSERT_TRUE(CreateSprite(p, 1, 10, 10, kSpriteTexture));
  ASSERT_TRUE(CreateQuad(p, 1, 1));
  SetSpriteKeyOff(p, 1);
  struct Case {
    float x, y, w, h;
    int alpha;
    int64_t cost;
  } cases[] = {
      {0, 0, 10, 10, 255, 100},        // whole pixels
      {0.5f, 0, 10, 10, 255, 110},     // a box that starts inside a pixel takes it
      {-5, -5, 10, 10, 255, 25},       // cut to the screen
      {-50, 0, 10, 10, 255, 0},        // off screen
      {0, 0, 1000, 1000, 255, 5000},   // the whole screen
      {0, 0, 1000, 1000, 0, 0},        // invisible
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " alpha " << c.alpha);
    SetQuadSize(p, 1, c.w, c.h);
    const int64_t before = p.quad_pixels_drawn;
    DrawQuad(p, 1, c.x, c.y, c.alpha);
    EXPECT_EQ(p.quad_pixels_drawn - before, c.cost);
  }
  OpenQuadPixelBudget(p, 150);
  SetQuadSize(p, 1, 10, 10);
  DrawQuad(p, 1, 0, 0, 255);  // 100: 50 left
  SetQuadSize(p, 1, 1000, 1000);
  DrawQuad(p, 1, 0, 0, 255);  // 5000: left out
  EXPECT_EQ(p.quads_left_out, 1);
  SetQuadSize(p, 1, 5, 10);
  DrawQuad(p, 1, 20, 0, 255);  // 50: fits exactly
  EXPECT_EQ(p.quad_pixels_left, 0);
  EXPECT_EQ(p.quads_left_out, 1);
  CloseQuadPixelBudget(p);
  const int64_t before = p.quad_pixels_drawn;
  SetQuadSize(p, 1, 1000, 1000);
  DrawQuad(p, 1, 0, 0, 255);
  EXPECT_EQ(p.quad_pixels_drawn - before, 5000);
}

}  // namespace
}  // namespace kalv
