// Reading the desktop's pixels, a window's colormap, and a watch on the
// connection to the X server, on the X window system.
#pragma once

#include <functional>

#include "platform/render/surface.h"

namespace kalv {

// Copies the root window's pixels at (x, y), as large as `out`, into it
// (black where the rectangle leaves the screen). False, with `out`
// untouched, when no X display can be opened or read.
[[nodiscard]] bool CaptureX11Desktop(int x, int y, Surface& out);

// Gives the window (an Xlib Display* and Window) the screen's default
// colormap when it uses the default visual. SDL gives every window a
// colormap of its own; an X server without a window manager then installs
// that one, and the screen's own colours (the desktop around a shaped
// window, seen through its holes) no longer show as they are. False when
// the window's visual is another one and its colormap is kept.
bool UseDefaultX11Colormap(void* display, unsigned long window);

// The visual id of the default screen's default visual (0 without a
// display), so that a window can be made with it rather than with the
// DirectColor visual SDL prefers.
unsigned long DefaultX11VisualId(void* display);

// Puts the window on top of its siblings without asking for the focus.
void RaiseX11Window(void* display, unsigned long window);

// Watches the connection of an Xlib Display*. When the X server goes away,
// Xlib would print two lines of its own and end the process on the spot;
// instead `on_lost` runs (on the thread whose Xlib call found the broken
// connection, with nothing printed) and then the process ends with code 1.
// `on_lost` must stay alive as long as the display and must not use the
// display: every call on it would fail. Needs Xlib 1.7 or later.
void WatchX11Connection(void* display, const std::function<void()>* on_lost);

}  // namespace kalv
