// The picture layers in whole headless shows: the timeline's fades, and the
// backdrop's desktop picture as the screen fade of a window.
#include <gtest/gtest.h>

#include <memory>

#include "effects/backdrop.h"
#include "effects/picture_band.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

using field::TimelineEntries::Entry::EndTick;
using field::TimelineEntries::Entry::Layer;
using field::TimelineEntries::Entry::StartTick;
using field::TimelineEntries::Entry::TakesPart;

// A window of 160 x 120 with its own drawing screen; every layer drawn once
// in id order, none taking part yet.
DemoDescription WindowDemo() {
  DemoDescription d;
  d.WriteInt(setting::DisplayMode, 0);
  d.WriteInt(setting::Width, 160);
  d.WriteInt(setting::Height, 120);
  d.WriteInt(setting::ScreenFollowsWindow, 4);
  d.WriteInt(setting::FrameRate, 60);
  d.WriteInt(setting::FadeOn, 1);
  d.WriteInt(setting::ExitKey, 1);
  for (uint32_t k = 0; k < 25; ++k) d.WriteInt(Layer, static_cast<int32_t>(k), k);
  return d;
}

// Desktop pixel (x, y) in its own colour.
Pixel DesktopPixel(int x, int y) { return PixelRGB(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0x5A); }

TEST(PictureLayersShowTest, DesktopBackdropIsTheWindowsFadeAndSurvivesTheExitKey) {
  auto e = std::make_unique<Engine>();
  e->demo = WindowDemo();
  e->demo.WriteInt(setting::Layer14On, 1);
  SetField(e->demo, field::Layer14Params::Mode, kBackdropDesktop);
  SetField(e->demo, field::Layer14Params::AlphaMax, 255);
  e->demo.WriteInt(TakesPart, 1, 14);
  HeadlessOptions h;
  h.desktop = DisplayModeInfo{320, 240, 60};
  h.desktop_picture.picture = Surface(320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) h.desktop_picture.picture.Row(y)[x] = DesktopPixel(x, y);
  h.keys = KeysOf("60-200:1");  // the exit key from frame 60 on
  ASSERT_TRUE(StartHeadlessShow(*e, h));

  const BackdropState& b = StateOf<BackdropState>(*e);
  ASSERT_EQ(BackdropDesktopSprite(*e, StateOf<BackdropState>(*e)), b.Sprite);
  // The fade is made of the desktop picture: the show starts as the desktop.
  EXPECT_EQ(e->fade.quad, static_cast<uint32_t>(b.Sprite));
  EXPECT_TRUE(e->fade.shows_desktop);
  const Surface& bb = e->platform.back_buffer;
  RunFrame(*e);
  // The centred window lies at (80, 60) on the desktop.
  EXPECT_EQ(bb.At(0, 0), DesktopPixel(80, 60));
  EXPECT_EQ(bb.At(159, 119), DesktopPixel(239, 179));
  for (int i = 1; i < 60; ++i) RunFrame(*e);
  EXPECT_EQ(bb.At(10, 20), DesktopPixel(90, 80));
  // The exit key fades out to the desktop, not to black.
  int frames = 0;
  while (e->fade.state != kFadeEnd && frames < 200) {
    RunFrame(*e);
    ++frames;
  }
  EXPECT_EQ(e->fade.state, kFadeEnd);
  EXPECT_EQ(bb.At(10, 20), DesktopPixel(90, 80));
  EXPECT_EQ(bb.At(159, 0), DesktopPixel(239, 60));
}

TEST(PictureLayersShowTest, FullScreenDesktopBackdropKeepsTheUsualFade) {
  auto e = std::make_unique<Engine>();
  e->demo = WindowDemo();
  e->demo.WriteInt(setting::DisplayMode, 1);
  e->demo.WriteInt(setting::Layer14On, 1);
  SetField(e->demo, field::Layer14Params::Mode, kBackdropDesktop);
  ASSERT_TRUE(StartHeadlessShow(*e));
  EXPECT_EQ(BackdropDesktopSprite(*e, StateOf<BackdropState>(*e)), 0);
  EXPECT_TRUE(e->fade.has_quad);
  EXPECT_FALSE(e->fade.shows_desktop);
  EXPECT_NE(e->fade.quad, static_cast<uint32_t>(StateOf<BackdropState>(*e).Sprite));
}

TEST(PictureLayersShowTest, TimelineEndFadesThePictureBandOutBeforeHidingIt) {
  auto e = std::make_unique<Engine>();
  e->demo = WindowDemo();
  e->demo.WriteInt(setting::FadeOn, 0);
  e->demo.WriteInt(setting::Layer20On, 1);
  e->demo.WriteInt(slot::TimelineHeader.offset + 4, 0);  // a tick every frame
  e->demo.WriteInt(TakesPart, 1, 20);
  e->demo.WriteInt(StartTick, 1, 20);
  e->demo.WriteInt(EndTick, 60, 20);
  SetField(e->demo, field::Layer20Params::Height, 100);
  ASSERT_TRUE(SetImageSlot(e->demo, slot::Layer20Image, Surface(8, 8)));
  ASSERT_TRUE(StartHeadlessShow(*e));
  const PictureBandState& band = StateOf<PictureBandState>(*e);
  ASSERT_EQ(band.Prepared, 1);
  int frames = 0;
  while (e->timeline.tick < 60 && frames < 1000) {
    RunFrame(*e);
    ++frames;
  }
  // At the end tick the band is fully in and starts fading out, visible.
  EXPECT_EQ(band.fader.Speed, -5);
  EXPECT_EQ(e->layers[20].visible, 1);
  for (int i = 0; i < 51; ++i) RunFrame(*e);
  EXPECT_EQ(band.fader.Level, 0);
  RunFrame(*e);
  EXPECT_EQ(e->layers[20].visible, 0);
}

}  // namespace
}  // namespace kalv
