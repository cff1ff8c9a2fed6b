// Raster bars: screen-wide bands brightest along their middle row and fading
// linearly to black at their top and bottom, drawn at a row and optionally
// bouncing on a sine oscillator. Bars are numbered 0-100 (RasterBars);
// numbers outside that range are ignored by every operation.
#pragma once

#include <cstdint>

#include "base/shared_helpers.h"
#include "fxlib/effects_library.h"
#include "platform/platform.h"

namespace kalv {

// Bars taller than this are made this tall: a bar's image is as wide as
// the screen, and this bounds its memory (a 1920-pixel bar of 1024 rows is
// 8 MB) while staying taller than the screens the player opens.
constexpr int32_t kMaxRasterBarHeight = 1024;

// A moving bar of `colour` (engine colour), `height` rows (below 1: 2; above
// the cap: the cap), bouncing with `amplitude` pixels at `speed` phase units
// per frame from phase `start`, wrapped by `mode` (see StepSineOscillator).
// Mode 2 starts below 360 start at 720 and mode 1 starts above 360 at 0, so
// those modes bounce from the rest row at once. Queries the screen size: the
// image is LibScreenWidth wide. Returns 0.
int32_t CreateRasterBar(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t bar, uint32_t colour,
                        int32_t height, int32_t amplitude, int32_t speed, int32_t start, int32_t mode);

// A bar that does not move.
int32_t CreatePlainBar(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t bar, uint32_t colour,
                       int32_t height);

// Draws the bar opaque on the current target with its middle row on row y
// (plus the oscillator's offset for a moving bar, which then advances). A bar
// never made draws nothing.
void DrawRasterBar(EffectsLibrary& lib, Platform& p, int32_t bar, int32_t y);

void SetRasterBarAmplitude(EffectsLibrary& lib, int32_t bar, int32_t amplitude);
void SetRasterBarSpeed(EffectsLibrary& lib, int32_t bar, float speed);
// The bar's oscillator speed: the one copy of it that the script changes.
// 0 for a number outside the table.
float RasterBarSpeed(const EffectsLibrary& lib, int32_t bar);

}  // namespace kalv
