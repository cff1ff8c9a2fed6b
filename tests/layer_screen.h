// A layer context on a headless screen for effect tests, with the effects
// library initialised as the engine does once the display is open.
#pragma once

#include <algorithm>
#include <cstdint>

#include "layer/layer_context.h"
#include "platform/backend/backend.h"

namespace kalv {

// Full screen of w x h, or a window of w x h with a drawing screen of the
// same size on a desktop of `desktop`.
inline bool OpenLayerScreen(LayerContext& c, int w, int h, bool windowed = false,
                            DisplayModeInfo desktop = DisplayModeInfo{1920, 1080, 60}, uint32_t seed = 1) {
  HeadlessOptions options;
  options.desktop = desktop;
  InitPlatform(c.platform, MakeHeadlessBackend(options), seed);
  const bool open = windowed ? OpenWindowScreen(c.platform, 0, 0, w, h, true, "test", w, h)
                             : OpenFullScreen(c.platform, w, h, 32, "test");
  if (!open) return false;
  c.settings.ScreenWidth = w;
  c.settings.ScreenHeight = h;
  c.settings.Width = w;
  c.settings.Height = h;
  c.settings.DisplayMode = windowed ? 0 : 1;
  InitEffectsLibrary(c.fxlib, c.platform);
  return true;
}

// The bounding box of the pixels of one colour (surface pixel order);
// w = 0 when there are none.
inline Rect PixelBounds(const Surface& s, Pixel colour) {
  int x0 = s.width, y0 = s.height, x1 = -1, y1 = -1;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (s.Row(y)[x] != colour) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return Rect{};
  return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Pixels that are not black.
inline int LitPixels(const Surface& s) {
  int n = 0;
  for (Pixel px : s.pixels) n += px != 0;
  return n;
}

}  // namespace kalv
