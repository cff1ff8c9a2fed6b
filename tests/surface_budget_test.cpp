// Every surface of a show counts against one bound: the sprites, quad
// textures and images, the drawing screen and what the backend keeps (the
// overlay window's picture, a frame composed for writing). A show whose
// screen-sized surfaces would go beyond it switches the feature off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "effects/desktop_overlay.h"
#include "platform/codecs/image_codec.h"
#include "platform/system/input_limits.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

TEST(SurfaceBudget, TheScreenCountsWithTheSprites) {
  struct Case {
    int screen_w, screen_h;
    int sprite_w, sprite_h;
    bool screen_opens, sprite_fits;
  } cases[] = {
      {20, 20, 20, 30, true, true},    // 400 + 600 = the budget
      {20, 20, 20, 31, true, false},   // 620 more than the 600 left
      {10, 10, 30, 30, true, true},    // 100 + 900
      {40, 30, 1, 1, false, false},    // the screen alone is beyond it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen_w << "x" << c.screen_h << " and " << c.sprite_w << "x" << c.sprite_h);
    Platform p;
    InitPlatform(p, MakeHeadlessBackend(HeadlessOptions{}), 1);
    p.surface_budget = 1000;
    EXPECT_EQ(OpenFullScreen(p, c.screen_w, c.screen_h, 32, "t"), c.screen_opens);
    if (!c.screen_opens) continue;
    EXPECT_EQ(CreateSprite(p, 1, c.sprite_w, c.sprite_h, kSpritePlain), c.sprite_fits);
    EXPECT_EQ(SurfacePixelsInUse(p), c.screen_w * c.screen_h + (c.sprite_fits ? c.sprite_w * c.sprite_h : 0));
    EXPECT_LE(SurfacePixelsInUse(p), p.surface_budget);
  }
}

// Desktop mode: a 640 x 480 window, its screen, the screen fade and an
// overlay 100 % larger than the window (1280 x 960, four screens).
TEST(SurfaceBudget, DesktopModeStaysWithinTheBound) {
  constexpr int64_t kScreen = 640 * 480;
  struct Case {
    const char* name;
    int64_t budget;
    bool png;  // frames written: each one is composed with the overlay
    bool overlay;
  } cases[] = {
      {"the overlay fits", 7 * kScreen, false, true},
      {"the overlay would go beyond", 5 * kScreen, false, false},
      {"written frames are composed too", 7 * kScreen, true, false},
      {"the bound of every show", kMaxSurfacePixels, true, true},
  };
  Surface frame(64, 48);
  const std::vector<uint8_t> picture = EncodePng(frame);
  const auto dir = std::filesystem::temp_directory_path() / ("kalv_surface_budget_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = std::make_unique<Engine>();
    DemoDescription& d = e->demo;
    d.WriteInt(setting::DisplayMode, 0);
    d.WriteInt(setting::Width, 640);
    d.WriteInt(setting::Height, 480);
    d.WriteInt(setting::ScreenFollowsWindow, 4);
    d.WriteInt(setting::DesktopModeOn, 1);
    d.WriteInt(setting::FadeOn, 1);
    d.WriteInt(field::DesktopParams::MarginPercent, kOverlayMarginMax);
    std::span<uint8_t> slot = d.SlotBytes(slot::DesktopImage);
    std::copy(picture.begin(), picture.end(), slot.begin());
    HeadlessOptions h;
    h.desktop = {1920, 1080, 60};
    if (c.png) {
      std::filesystem::create_directories(dir);
      h.png_dir = dir.string();
    }
    e->platform.surface_budget = c.budget;
    ASSERT_TRUE(StartHeadlessShow(*e, h));
    EXPECT_EQ(e->overlay.open, c.overlay);
    EXPECT_EQ(OverlayWindowExists(e->platform), c.overlay);
    for (int frame = 0; frame < 2; ++frame) RunFrame(*e);
    EXPECT_LE(SurfacePixelsInUse(e->platform), c.budget);
    // The screen and the fade, and the overlay's picture when it is open.
    EXPECT_GE(SurfacePixelsInUse(e->platform), (c.overlay ? 6 : 2) * kScreen);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kalv
