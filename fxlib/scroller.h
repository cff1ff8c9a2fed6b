// Scroller objects of the effects library: a text strip sprite refreshed
// from a library text every frame, moved by a scroll speed, and copied to
// the back buffer whole or in thin vertical slices displaced by a sine.
// Two tables of 101 objects: 16-pixel and 32-pixel cells (t = 16 or 32).
#pragma once

#include <cstdint>
#include <string_view>

#include "base/shared_helpers.h"
#include "fxlib/effects_library.h"
#include "platform/platform.h"

namespace kalv {

// The pi of the slice wave, in single precision.
constexpr float kScrollerPi = 3.14159274f;

// The table of cell size t, or nullptr for other sizes.
std::vector<ScrollerRecord>* ScrollerTableOf(EffectsLibrary& lib, int32_t t);
// Object `object` of table t, or nullptr when either is out of range.
ScrollerRecord* FindScroller(EffectsLibrary& lib, int32_t t, int32_t object);

// LibraryTexts[number] = text followed by one space; numbers outside 0-100
// are ignored.
void SetLibraryText(EffectsLibrary& lib, int32_t number, std::string_view text);

// Sets up the object for a strip of width + 2 c pixels at (x, y): scroll
// speed 1, position 1, offset = width, mode 0, length = the library text's
// length now. Frees the object's old strip sprite and creates a new plain one.
void CreateScroller(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t t, int32_t object,
                    int32_t text_number, int32_t font_number, int32_t y, int32_t x, int32_t width);

// Sine slices: phase 0, mode 1, unless the phase step is 0 or the amplitude
// is 0, which keep the strip flat (mode 0).
void SetScrollerWave(EffectsLibrary& lib, int32_t t, int32_t object, int32_t slice_width, float phase_step,
                     int32_t amplitude, float phase_drift);

// Scroll speed = |speed|.
void SetScrollerSpeed(EffectsLibrary& lib, int32_t t, int32_t object, int32_t speed);

// Paints the visible part of the text into the strip (the strip is not
// cleared: columns no cell covers keep what they held), advances the text by
// one frame and draws the strip on the back buffer. Objects without a strip
// sprite draw nothing.
void DrawScroller(EffectsLibrary& lib, Platform& p, int32_t t, int32_t object);

// Frees the strip sprite and zeroes every field.
void FreeScroller(EffectsLibrary& lib, Platform& p, int32_t t, int32_t object);

}  // namespace kalv
