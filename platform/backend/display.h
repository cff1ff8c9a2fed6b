// What the engine sees of a display through the platform: the keyboard's
// state, the display's modes and the overlay window over the show's window.
// The backends that provide them are declared in platform/backend/backend.h.
#pragma once

#include <array>

#include "platform/render/surface.h"

namespace kalv {

// Keyboard state by PC set-1 scan code (1 Escape, 14 Backspace, 57 Space,
// 59-68 F1-F10, 87 F11, 88 F12, ...).
using KeyboardState = std::array<bool, 256>;

struct DisplayModeInfo {
  int width = 0, height = 0, refresh = 0;
};

// A borderless window over the show's window, owned by it (it stays in front
// of it and closes with it), showing a picture in which one colour is fully
// transparent. It is w x h, centred on the desktop and moved by (dx, dy);
// the picture is its background from the top-left corner, repeated.
struct OverlayWindow {
  int w = 0, h = 0;
  int dx = 0, dy = 0;
  Surface picture;
  Pixel key = 0;
};

}  // namespace kalv
