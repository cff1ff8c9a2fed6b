#include "effects/interference_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/common/object_numbers.h"
#include "effects/common/sprite_helpers.h"
#include "effects/common/value_helpers.h"
#include "shell/engine.h"

namespace kalv {
namespace {

constexpr int32_t kModeStripes = 1;
constexpr int32_t kModeProgressBar = 2;
constexpr int32_t kMaxStripeHeight = 12;
constexpr int32_t kBarHeight = 30;
constexpr uint32_t kBlack = 0;


// Television interference: stripes of random height (0-12 lines) and random
// colour, each channel between 0 and that channel of the colour limit.
void DrawStripes(Engine& e, InterferenceScreen& s) {
  Platform& p = e.platform;
  const auto limit = static_cast<uint32_t>(s.Colour);
  const auto red_max = static_cast<int32_t>(limit & 0xFF);
  const auto green_max = static_cast<int32_t>((limit >> 8) & 0xFF);
  const auto blue_max = static_cast<int32_t>((limit >> 16) & 0xFF);
  const int32_t screen_w = e.settings.ScreenWidth;
  const int32_t screen_h = e.settings.ScreenHeight;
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
void DrawProgressBar(Engine& e, InterferenceScreen& s) {
  Platform& p = e.platform;
  const int32_t w5 = e.settings.ScreenWidth / 5;
  const int32_t wb = SaturateToInt32(3 * int64_t{w5});
  const int32_t y = RoundToInt32(e.settings.ScreenHeight * 0.5 - 15.0);
  const auto full = static_cast<float>(int64_t{wb} - 12);
  s.Fill = s.Fill + static_cast<float>(RandomInt(p, 4)) * 0.7f;
  if (s.Fill > full) {
    s.Fill = full;
  } else if (s.RemainingFrames < e.settings.EffectiveFrameRate) {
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

int32_t LateEffectStartTick(const Engine& e) { return e.demo.ReadInt(slot::LateEffectParams, 0); }

void PrepareInterference(Engine& e) {
  InterferenceScreen& s = e.interference;
  if (s.Started != 0) return;
  s = InterferenceScreen{};
  s.Started = 1;
  s.StartTick = e.demo.ReadInt(slot::LateEffectParams, 0x00);
  s.Seconds = e.demo.ReadInt(slot::LateEffectParams, 0x04);
  s.KeyColour = e.demo.ReadInt(slot::LateEffectParams, 0x08);
  s.Colour = e.demo.ReadInt(slot::LateEffectParams, 0x0C);
  s.Mode = e.demo.ReadInt(slot::LateEffectParams, 0x10);
  s.RemainingFrames = SaturateToInt32(int64_t{s.Seconds} * int64_t{e.settings.EffectiveFrameRate});

  Platform& p = e.platform;
  s.Sprite = NewObjectNumber(e.helpers, p);
  // An interlude that starts later freezes the picture it interrupts.
  if (s.StartTick > 0) {
    SelectTarget(p, kBackBuffer);
    const auto n = static_cast<uint32_t>(s.Sprite);
    if (GrabSprite(p, n, 0, 0, e.settings.ScreenWidth, e.settings.ScreenHeight, kSpritePlain)) {
      SetKeyColour(p, s.Sprite, static_cast<uint32_t>(s.KeyColour));
      s.HasFrozenPicture = 1;
    }
  }
}

void DrawInterference(Engine& e) {
  InterferenceScreen& s = e.interference;
  if (s.Started == 0 || e.settings.LateEffectOn == 0) return;
  if (s.Mode == kModeStripes) {
    DrawStripes(e, s);
  } else if (s.Mode == kModeProgressBar) {
    DrawProgressBar(e, s);
  }
  // Every mode counts the frames down; the interlude runs once per show.
  s.RemainingFrames = SaturateToInt32(int64_t{s.RemainingFrames} - 1);
  if (s.RemainingFrames <= 0) e.settings.LateEffectOn = 0;
}

}  // namespace kalv
