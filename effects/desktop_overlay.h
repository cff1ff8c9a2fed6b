#pragma once
// The desktop overlay: in desktop mode a second, larger borderless window
// over the show's window, showing a picture (a frame around the running
// intro) whose see-through colour lets the intro and the desktop show through.
#include <cstdint>

#include "layer/layer_context.h"

namespace kalv {

// The margin is bounded so the overlay stays at most twice the intro's size.
constexpr int32_t kOverlayMarginMax = 100;

struct OverlayGeometry {
  int picture_w = 0, picture_h = 0;  // the picture is resized to this
  int w = 0, h = 0;                  // the overlay window's size
};

// mx = width / 100 x margin and my = height / 100 x margin in single
// precision; the picture is round(width + mx) x round(height + my), the window
// round(client_w + mx) x round(client_h + my). The margin is kept within
// 0..kOverlayMarginMax.
OverlayGeometry ComputeOverlayGeometry(int32_t width, int32_t height, int client_w, int client_h,
                                       int32_t margin_percent);

struct DesktopOverlayState {
  bool open = false;
  uint32_t image = 0;  // the picture as decoded; the window keeps it resized
};

// Run once before the first frame; does nothing unless desktop mode is on. A
// second call closes the overlay. An empty or undecodable picture opens no
// overlay: an empty one would hide the intro.
void OpenDesktopOverlay(LayerContext& c, DesktopOverlayState& s);

}  // namespace kalv
