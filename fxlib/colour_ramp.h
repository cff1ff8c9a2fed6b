// The colour-ramp backdrop: a 1000-entry colour ramp laid out as a vertical
// strip that scrolls; every column of a 256 x 256 work image shows the strip
// shifted by a vertical sine wave, every row of it is shifted again by a
// horizontal sine wave into the wave texture, and that texture is stretched
// as a quad over a screen-wide band.
#pragma once

#include <cstdint>

#include "base/shared_helpers.h"
#include "fxlib/effects_library.h"
#include "platform/platform.h"

namespace kalv {

constexpr int32_t kRampStripRows = 1512;
constexpr int32_t kRampWorkSize = 256;
// The horizontal wave's amplitude is kept within +-29 pixels: the quad is
// 182 pixels wider than the band, so a shifted row never shows its edge.
constexpr int32_t kMaxRampHorizontalAmplitude = 29;

// A linear ramp of ColourRamp entries from colour a at `first` to colour b
// at `last` (engine colours), each channel stepping by (b - a) / (last -
// first) and rounded. Entries outside the table are skipped; first = last
// gives entry first the colour a.
int32_t FillColourRamp(EffectsLibrary& lib, int32_t first, int32_t last, uint32_t a, uint32_t b);

// Makes the strip, the work image, the wave texture and its quad and the
// band target (x, y, w, h, with w and h at most the library screen's size),
// freeing earlier ones, and lays the ramp out on the strip: row s shows
// entry (s + 744) mod 1000. The wave texture keeps black as its key colour,
// as every quad made from a sprite: where the ramp is black the quad draws
// nothing and the band keeps what the frame before drew there.
// A band of no width or height gets no target and is never drawn.
int32_t SetupColourRamp(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t ignored, int32_t x, int32_t y,
                        int32_t w, int32_t h_band);

// The vertical wave (amplitude a1 pixels, phase step s1 half-degrees per
// column), the horizontal wave (a2 clamped to +-29, s2 per row) and the
// scroll speed in ramp entries per frame; sizes the quad to the band's
// height and 182 pixels more than its width.
int32_t SetRampWaves(EffectsLibrary& lib, Platform& p, int32_t ignored, int32_t a1, int32_t s1, int32_t a2,
                     int32_t s2, float speed);

// Scrolls, redraws the work image and the wave texture, draws the quad into
// the band target and the band on the back buffer at the band's place. The
// 3D scene and the drawing target are left as they were found.
void DrawColourRamp(EffectsLibrary& lib, Platform& p);

}  // namespace kalv
