#include "effects/interference_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/object_numbers.h"
#include "base/sprite_helpers.h"
#include "base/value_helpers.h"

namespace kalv {
namespace {

constexpr int32_t kModeStripes = 1;
constexpr int32_t kModeProgressBar = 2;
constexpr int32_t kMaxStripeHeight = 12;
constexpr int32_t kBarHeight = 30;
constexpr uint32_t kBlack = 0;


// Television interference: stripes of random height (0-12 lines) and random
// colour, each channel between 0 and that channel of the colour limit.
void DrawStripes(LayerContext& c, InterferenceScreen& s) {
  Platform& p = c.platform;
  const auto limit = static_cast<uint32_t>(s.Colour);
  const auto red_max = static_cast<int32_t>(limit & 0xFF);
  const auto green_max = static_cast<int32_t>((limit >> 8) & 0xFF);
  const auto blue_max = static_cast<int32_t>((limit >> 16) & 0xFF);
  const int32_t screen_w = c.settings.ScreenWidth;
  const int32_t screen_h = c.settings.ScreenHeight;
  if (StartDrawing(p, DrawOutputKind::BackBuffer)) {
    // Stripe heights are drawn at random until the screen is full; a height
    // of 0 draws nothing and the next stripe starts at the same line.
    int64_t y = 0;
    while (y < screen_h) {
      const int32_t h = RandomInt(p, kMaxStripeHeight);
      const auto r = static_cast<uint32_t>(RandomInt(p, red_max));
      const auto g = static_cast<uint32_t>(RandomInt(p, green_max));
      const auto b = static_cast<uint32_t>(RandomInt(p, blue_max));
      DrawBox(p, 0, static_cast<int>(y), screen_w, h, r | (g << 8) | (b << 16));
      y += h;
    }
    StopDrawing(p);
  }
  // The frozen picture stays still on top; the stripes show through its
  // key-coloured pixels.
  if (s.HasFrozenPicture != 0) {
    SelectTarget(p, kBackBuffer);
    DrawSpriteKeyed(p, static_cast<uint32_t>(s.Sprite), 0, 0);
  }
}

// A bar of three fifths of the screen width in the middle of the screen,
// filling by a random 0-2.8 pixels per frame and full for the last second.
void DrawProgressBar(LayerContext& c, InterferenceScreen& s) {
  Platform& p = c.platform;
  const int32_t w5 = c.settings.ScreenWidth / 5;
  const int32_t wb = SaturateToInt32(3 * int64_t{w5});
  const int32_t y = RoundToInt32(c.settings.ScreenHeight * 0.5 - 15.0);
  const auto full = static_cast<float>(int64_t{wb} - 12);
  s.Fill = s.Fill + static_cast<float>(RandomInt(p, 4)) * 0.7f;
  if (s.Fill > full) {
    s.Fill = full;
  } else if (s.RemainingFrames < c.settings.EffectiveFrameRate) {
    s.Fill = full;
  }
  const auto colour = static_cast<uint32_t>(s.Colour);
  if (StartDrawing(p, DrawOutputKind::BackBuffer)) {
    DrawBox(p, w5, y, wb, kBarHeight, colour);
    DrawBox(p, SaturateToInt32(int64_t{w5} + 3), SaturateToInt32(int64_t{y} + 3), SaturateToInt32(int64_t{wb} - 6), kBarHeight - 6, kBlack);
    DrawBox(p, SaturateToInt32(int64_t{w5} + 6), SaturateToInt32(int64_t{y} + 5), RoundToInt32(s.Fill), kBarHeight - 10, colour);
    StopDrawing(p);
  }
}

}  // namespace

int32_t LateEffectStartTick(const DemoDescription& demo) { return demo.ReadInt(field::LateEffectParams::StartTick); }

void PrepareInterference(LayerContext& c, InterferenceScreen& s) {
  if (s.Started != 0) return;
  s = InterferenceScreen{};
  s.Started = 1;
  s.StartTick = c.demo.ReadInt(field::LateEffectParams::StartTick);
  s.Seconds = c.demo.ReadInt(field::LateEffectParams::Seconds);
  s.KeyColour = c.demo.ReadInt(field::LateEffectParams::KeyColour);
  s.Colour = c.demo.ReadInt(field::LateEffectParams::Colour);
  s.Mode = c.demo.ReadInt(field::LateEffectParams::Mode);
  s.RemainingFrames = SaturateToInt32(int64_t{s.Seconds} * int64_t{c.settings.EffectiveFrameRate});

  Platform& p = c.platform;
  s.Sprite = NewObjectNumber(c.helpers, p);
  // An interlude that starts later freezes the picture it interrupts.
  if (s.StartTick > 0) {
    SelectTarget(p, kBackBuffer);
    const auto n = static_cast<uint32_t>(s.Sprite);
    if (GrabSprite(p, n, 0, 0, c.settings.ScreenWidth, c.settings.ScreenHeight, kSpritePlain)) {
      SetKeyColour(p, s.Sprite, static_cast<uint32_t>(s.KeyColour));
      s.HasFrozenPicture = 1;
    }
  }
}

void DrawInterference(LayerContext& c, InterferenceScreen& s) {
  if (s.Started == 0 || c.settings.LateEffectOn == 0) return;
  if (s.Mode == kModeStripes) {
    DrawStripes(c, s);
  } else if (s.Mode == kModeProgressBar) {
    DrawProgressBar(c, s);
  }
  // Every mode counts the frames down; the interlude runs once per show.
  s.RemainingFrames = SaturateToInt32(int64_t{s.RemainingFrames} - 1);
  if (s.RemainingFrames <= 0) c.settings.LateEffectOn = 0;
}

}  // namespace kalv
