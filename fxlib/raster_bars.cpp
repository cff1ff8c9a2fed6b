/*
 * Paints each raster bar once into a sprite as wide as the screen, then only places that sprite
 * when the bar is drawn. Creating a bar sets its motion and Half before DrawBarImage runs, because
 * the painting depends on Half and on the queried screen width. DrawRasterBar also steps the
 * oscillator, so a moving bar advances per draw call, not by elapsed time. The setters alter the
 * stored motion without repainting.
 */
#include "fxlib/raster_bars.h"

#include <algorithm>
#include <cmath>

#include "base/object_numbers.h"
#include "base/value_helpers.h"

namespace kalv {
namespace {

// Null for a number outside the table, which callers turn into doing nothing.
RasterBarRecord* FindBar(EffectsLibrary& lib, int32_t bar) {
  if (bar < 0 || bar >= static_cast<int32_t>(lib.RasterBars.size())) return nullptr;
  return &lib.RasterBars[static_cast<size_t>(bar)];
}

// A height of 1 passes unchanged and gives a Half of 0, the case the divisions in DrawBarImage
// guard against.
int32_t BarHeight(int32_t height) { return height < 1 ? 2 : std::min(height, kMaxRasterBarHeight); }

// Row half in the full colour, rows half +- k each channel's k-th step
// darker, down to black at rows 0 and 2 x half (clipped when the height is
// even). A bar one row high has no steps.
void DrawBarImage(EffectsLibrary& lib, SharedHelpers& h, Platform& p, RasterBarRecord& b, uint32_t colour,
                  int32_t height) {
  if (b.Sprite != 0 && SpriteExists(p, static_cast<uint32_t>(b.Sprite))) FreeSprite(p, static_cast<uint32_t>(b.Sprite));
  // Cleared before the new sprite is made, so if creation fails the bar counts as never made and
  // DrawRasterBar skips it.
  b.Sprite = 0;
  const int32_t number = NewObjectNumber(h, p);
  if (!CreateSprite(p, static_cast<uint32_t>(number), lib.LibScreenWidth, height, kSpritePlain)) return;
  b.Sprite = number;
  float r = static_cast<float>(colour & 0xFF);
  float g = static_cast<float>((colour >> 8) & 0xFF);
  float bl = static_cast<float>((colour >> 16) & 0xFF);
  const int32_t half = b.Half;
  const float steps = static_cast<float>(half);
  const float dr = half > 0 ? r / steps : 0.0f;
  const float dg = half > 0 ? g / steps : 0.0f;
  const float db = half > 0 ? bl / steps : 0.0f;
  if (!StartDrawing(p, DrawOutputKind::Sprite, static_cast<uint32_t>(number))) return;
  const int32_t right = lib.LibScreenWidth;
  // Red 200 at height 9 has half 4 and a step of 50: row 4 gets 200, rows 3 and 5 get 150, and
  // rows 0 and 8 get 0.
  for (int32_t k = 0; k <= half; ++k) {
    // Repeated subtraction can end slightly off zero; without the clamp a negative result would
    // spill into the other channels' bits.
    const auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(RoundToInt32(v), 0, 255)); };
    const uint32_t c = channel(r) | channel(g) << 8 | channel(bl) << 16;
    DrawLineTo(p, 0, half - k, right, half - k, c);
    DrawLineTo(p, 0, half + k, right, half + k, c);
    r -= dr;
    g -= dg;
    bl -= db;
  }
  StopDrawing(p);
}

}  // namespace

int32_t CreateRasterBar(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t bar, uint32_t colour,
                        int32_t height, int32_t amplitude, int32_t speed, int32_t start, int32_t mode) {
  RasterBarRecord* b = FindBar(lib, bar);
  if (b == nullptr) return 0;
  QueryScreenSize(lib, p);
  if (mode == 2 && start < 360) start = 720;
  if (mode == 1 && start > 360) start = 0;
  b->Motion.On = 1;
  b->Motion.Amplitude = amplitude;
  b->Motion.Speed = static_cast<float>(speed);
  b->Motion.Start = start;
  b->Motion.Mode = mode;
  b->Motion.Phase = static_cast<float>(start);
  height = BarHeight(height);
  b->Half = height / 2;
  DrawBarImage(lib, h, p, *b, colour, height);
  return 0;
}

int32_t CreatePlainBar(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t bar, uint32_t colour,
                       int32_t height) {
  RasterBarRecord* b = FindBar(lib, bar);
  if (b == nullptr) return 0;
  QueryScreenSize(lib, p);
  // Only the switch is cleared; the other motion values stay in the record but no longer affect
  // drawing.
  b->Motion.On = 0;
  height = BarHeight(height);
  b->Half = height / 2;
  DrawBarImage(lib, h, p, *b, colour, height);
  return 0;
}

void DrawRasterBar(EffectsLibrary& lib, Platform& p, int32_t bar, int32_t y) {
  RasterBarRecord* b = FindBar(lib, bar);
  if (b == nullptr || b->Sprite == 0) return;
  // Computed in 64 bits because y minus Half can pass the lowest 32-bit value. For y 100 and Half
  // 4 the sprite's top goes to row 96.
  const int64_t top = int64_t{y} - b->Half;
  int64_t row = top;
  if (b->Motion.On != 0) {
    // The oscillator's value is bounded by the amplitude; a phase that is
    // no longer a number gives no offset.
    const float offset = StepSineOscillator(b->Motion, lib.LibraryPi);
    row = RoundToInt32(static_cast<double>(top) + (std::isfinite(offset) ? offset : 0.0f));
  }
  DrawSprite(p, static_cast<uint32_t>(b->Sprite), 0, SaturateToInt32(row));
}

void SetRasterBarAmplitude(EffectsLibrary& lib, int32_t bar, int32_t amplitude) {
  // The phase is kept, so the bar carries on from its present point in the swing.
  if (RasterBarRecord* b = FindBar(lib, bar)) b->Motion.Amplitude = amplitude;
}

void SetRasterBarSpeed(EffectsLibrary& lib, int32_t bar, float speed) {
  if (RasterBarRecord* b = FindBar(lib, bar)) b->Motion.Speed = speed;
}

float RasterBarSpeed(const EffectsLibrary& lib, int32_t bar) {
  // Repeats the range check because FindBar needs a library it may modify.
  if (bar < 0 || bar >= static_cast<int32_t>(lib.RasterBars.size())) return 0.0f;
  return lib.RasterBars[static_cast<size_t>(bar)].Motion.Speed;
}

}  // namespace kalv
