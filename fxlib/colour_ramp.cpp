#include "fxlib/colour_ramp.h"

#include <algorithm>
#include <cmath>

#include "base/exact_maths.h"
#include "base/object_numbers.h"
#include "base/value_helpers.h"

namespace kalv {
namespace {

constexpr int32_t kRampUsed = 1000;      // entries 0..999 make the strip
constexpr int32_t kStripOffset = 744;    // strip row s shows entry (s + 744) mod 1000
constexpr float kStartPosition = 256.0f;
constexpr int64_t kPhasePeriod = 720;    // half-degrees in one sine period
// Extra width of the quad over the band: 7 x round(w / (w / 25.5)).
constexpr int32_t kQuadExtraWidth = 182;

void FreeNumber(Platform& p, int32_t& n) {
  if (n == 0) return;
  FreeQuad(p, static_cast<uint32_t>(n));
  FreeSprite(p, static_cast<uint32_t>(n));
  n = 0;
}

int32_t MakeSprite(SharedHelpers& h, Platform& p, int w, int height, int mode) {
  const int32_t n = NewObjectNumber(h, p);
  return CreateSprite(p, static_cast<uint32_t>(n), w, height, mode) ? n : 0;
}

// A wave's phase kept within one period: the sine is the same and the
// phase can never overflow however long the show runs or large the step.
int32_t PhaseAfter(int32_t phase, int64_t steps, int32_t step) {
  const int64_t v = (int64_t{phase} + steps * step) % kPhasePeriod;
  return static_cast<int32_t>(v < 0 ? v + kPhasePeriod : v);
}

float WaveOffset(const EffectsLibrary& lib, int32_t phase, int32_t amplitude) {
  return SinF(static_cast<float>(phase) * lib.LibraryPi / 360.0f) * static_cast<float>(amplitude);
}

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

}  // namespace

int32_t FillColourRamp(EffectsLibrary& lib, int32_t first, int32_t last, uint32_t a, uint32_t b) {
  const int64_t n = int64_t{last} - first;
  float c[3], d[3];
  for (int i = 0; i < 3; ++i) {
    const auto from = static_cast<float>(Channel(a, 8 * i));
    const auto to = static_cast<float>(Channel(b, 8 * i));
    c[i] = from;
    d[i] = (from == to || n == 0) ? 0.0f : (to - from) / static_cast<float>(n);
  }
  const int64_t size = static_cast<int64_t>(lib.ColourRamp.size());
  // Entries before the table are stepped over at once; the walk stops at
  // the table's end.
  int64_t i = first;
  if (i < 0) {
    for (int k = 0; k < 3; ++k) c[k] += d[k] * static_cast<float>(-i);
    i = 0;
  }
  for (; i <= last && i < size; ++i) {
    uint32_t colour = 0;
    for (int k = 0; k < 3; ++k) colour |= static_cast<uint32_t>(std::clamp(RoundToInt32(c[k]), 0, 255)) << (8 * k);
    lib.ColourRamp[static_cast<size_t>(i)] = colour;
    for (int k = 0; k < 3; ++k) c[k] += d[k];
  }
  return 0;
}

int32_t SetupColourRamp(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t, int32_t x, int32_t y,
                        int32_t w, int32_t h_band) {
  QueryScreenSize(lib, p);
  ColourRampState& r = lib.Ramp;
  r.X = x;
  r.Y = y;
  r.Width = std::min(w, lib.LibScreenWidth);
  r.Height = std::min(h_band, lib.LibScreenHeight);
  FreeNumber(p, r.Strip);
  FreeNumber(p, r.WorkImage);
  FreeNumber(p, r.WaveTexture);
  FreeNumber(p, r.BandTarget);
  r.Strip = MakeSprite(h, p, 1, kRampStripRows, kSpritePlain);
  r.WorkImage = MakeSprite(h, p, kRampWorkSize, kRampWorkSize, kSpritePlain);
  r.WaveTexture = MakeSprite(h, p, kRampWorkSize, kRampWorkSize, kSpriteTexture);
  if (r.Width > 0 && r.Height > 0) {
    const int32_t n = NewObjectNumber(h, p);
    if (MakeRenderTargetSprite(p, static_cast<uint32_t>(n), r.Width, r.Height)) r.BandTarget = n;
  }
  if (r.WaveTexture != 0) {
    const auto t = static_cast<uint32_t>(r.WaveTexture);
    if (StartDrawing(p, DrawOutputKind::Sprite, t)) {
      DrawBox(p, 0, 0, kRampWorkSize, kRampWorkSize, 0xFFFFFF);
      StopDrawing(p);
    }
    // The quad keeps the sprite's default key colour, black: black ramp
    // entries leave the band target as the last frame drew it.
    (void)CreateQuad(p, t, t);
  }
  if (r.Strip != 0 && StartDrawing(p, DrawOutputKind::Sprite, static_cast<uint32_t>(r.Strip))) {
    for (int32_t s = 0; s < kRampStripRows; ++s) {
      DrawPlot(p, 0, s, lib.ColourRamp[static_cast<size_t>((s + kStripOffset) % kRampUsed)]);
    }
    StopDrawing(p);
  }
  r.Position = kStartPosition;
  return 0;
}

int32_t SetRampWaves(EffectsLibrary& lib, Platform& p, int32_t, int32_t a1, int32_t s1, int32_t a2, int32_t s2,
                     float speed) {
  ColourRampState& r = lib.Ramp;
  r.VerticalAmplitude = a1;
  r.VerticalStep = s1;
  // Both directions of the shift are bounded alike.
  r.HorizontalAmplitude = std::clamp(a2, -kMaxRampHorizontalAmplitude, kMaxRampHorizontalAmplitude);
  r.HorizontalStep = s2;
  r.ScrollSpeed = speed;
  r.QuadWidth = SaturateToInt32(int64_t{r.Width} + kQuadExtraWidth);
  if (r.WaveTexture != 0) {
    SetQuadSize(p, static_cast<uint32_t>(r.WaveTexture), static_cast<float>(r.QuadWidth),
                static_cast<float>(r.Height));
  }
  return 0;
}

void DrawColourRamp(EffectsLibrary& lib, Platform& p) {
  ColourRampState& r = lib.Ramp;
  if (r.Strip == 0 || r.WorkImage == 0 || r.WaveTexture == 0) return;
  const int32_t old_target = p.target;
  // 1: scroll.
  r.Position += r.ScrollSpeed;
  if (r.Position > 1000.0f && r.ScrollSpeed > 0.0f) r.Position -= 1000.0f;
  if (r.Position < 0.0f && r.ScrollSpeed < 0.0f) r.Position += 1000.0f;
  // 2: the work image's columns, each a run of 512 + a1 strip rows shifted
  // by the vertical wave. Column 256 lies outside the image and only
  // advances the wave.
  const auto strip = static_cast<uint32_t>(r.Strip);
  if (std::isfinite(r.Position)) {
    const int64_t first = RoundToInt32(r.Position);
    const int64_t rows = std::clamp<int64_t>(int64_t{r.VerticalAmplitude} + 512, 0, kRampStripRows);
    SetSpriteSource(p, strip, 0, SaturateToInt32(first), 1, static_cast<int32_t>(rows));
    SelectTarget(p, r.WorkImage);
    for (int32_t c = 0; c < kRampWorkSize; ++c) {
      const float off = WaveOffset(lib, PhaseAfter(r.VerticalPhase, c, r.VerticalStep), r.VerticalAmplitude);
      DrawSprite(p, strip, c, RoundToInt32(static_cast<double>(off) - 256.0));
    }
  }
  r.VerticalPhase = PhaseAfter(r.VerticalPhase, 1, r.VerticalStep);
  // 3: the wave texture's rows, each a row of the work image shifted by the
  // horizontal wave. Rows past the texture's last would draw nothing.
  const auto work = static_cast<uint32_t>(r.WorkImage);
  SelectTarget(p, r.WaveTexture);
  const int32_t last_row = std::min(kRampWorkSize - 1, lib.LibScreenHeight);
  for (int32_t row = 0; row <= last_row; ++row) {
    const float off = WaveOffset(lib, PhaseAfter(r.HorizontalPhase, row, r.HorizontalStep), r.HorizontalAmplitude);
    SetSpriteSource(p, work, 0, row, kRampWorkSize, 1);
    DrawSprite(p, work, RoundToInt32(off), row);
  }
  r.HorizontalPhase = PhaseAfter(r.HorizontalPhase, 1, r.HorizontalStep);
  // 4: the quad into the band target, inside a scene of its own; the scene
  // the frame had open stays open for the layers after this one.
  if (r.BandTarget != 0 && SpriteExists(p, static_cast<uint32_t>(r.BandTarget))) {
    const bool was_in_scene = p.device.in_scene;
    const int32_t old_3d_target = p.render_target_3d;
    Begin3DScene(p);
    SetRenderTarget3D(p, r.BandTarget);
    DrawQuad(p, static_cast<uint32_t>(r.WaveTexture), static_cast<float>(r.Width / 2 - r.QuadWidth / 2), 0.0f, 255);
    SetRenderTarget3D(p, old_3d_target);
    if (!was_in_scene) End3DScene(p);
    // 5: the band on the back buffer.
    SelectTarget(p, kBackBuffer);
    DrawSprite(p, static_cast<uint32_t>(r.BandTarget), r.X, r.Y);
  }
  SelectTarget(p, old_target);
}

}  // namespace kalv
