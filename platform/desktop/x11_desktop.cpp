#include "platform/desktop/x11_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>

#include "platform/render/raster2d.h"

namespace kalv {
namespace {

// One channel of an X pixel, scaled to 8 bits whatever the visual's depth.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long v = (pixel & mask) >> shift;
  const unsigned long top = (1ul << bits) - 1;
  return static_cast<uint32_t>((v * 255 + top / 2) / top);
}

// Xlib's own handler prints its report; the watcher says what happened in
// its own words. Returning hands over to the display's exit handler.
int QuietIOError(Display*) { return 0; }

// Never returns: a library that went on after a lost connection (the GL
// driver behind SDL's renderer among them) would work on replies it never
// got. Nothing of the process's exit clean-up runs either, as that would
// tear down the same libraries.
void EndOnLostConnection(Display*, void* on_lost) {
  const auto& f = *static_cast<const std::function<void()>*>(on_lost);
  if (f) f();
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace

bool CaptureX11Desktop(int x, int y, Surface& out) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, root, &attributes) == 0) {
    XCloseDisplay(display);
    return false;
  }
  // Only the part of the rectangle on the screen can be read.
  const Rect screen{0, 0, attributes.width, attributes.height};
  const int x0 = std::max(x, screen.x), y0 = std::max(y, screen.y);
  const int x1 = std::min(x + out.width, screen.w), y1 = std::min(y + out.height, screen.h);
  FillRect(out, Rect{0, 0, out.width, out.height}, 0u);
  if (x1 > x0 && y1 > y0) {
    XImage* image = XGetImage(display, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
      XCloseDisplay(display);
      return false;
    }
    for (int row = 0; row < y1 - y0; ++row) {
      Pixel* dst = out.Row(y0 - y + row) + (x0 - x);
      for (int col = 0; col < x1 - x0; ++col) {
        const unsigned long p = XGetPixel(image, col, row);
        dst[col] = PixelRGB(Channel(p, image->red_mask), Channel(p, image->green_mask), Channel(p, image->blue_mask));
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return true;
}

bool UseDefaultX11Colormap(void* display_handle, unsigned long window) {
  auto* display = static_cast<Display*>(display_handle);
  if (display == nullptr || window == 0) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  const int screen = XScreenNumberOfScreen(attributes.screen);
  if (attributes.visual != DefaultVisual(display, screen)) return false;
  XSetWindowColormap(display, window, DefaultColormap(display, screen));
  XFlush(display);
  return true;
}

unsigned long DefaultX11VisualId(void* display_handle) {
  auto* display = static_cast<Display*>(display_handle);
  if (display == nullptr) return 0;
  return XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display)));
}

void RaiseX11Window(void* display_handle, unsigned long window) {
  auto* display = static_cast<Display*>(display_handle);
  if (display == nullptr || window == 0) return;
  XRaiseWindow(display, window);
  XFlush(display);
}

void WatchX11Connection(void* display_handle, const std::function<void()>* on_lost) {
  auto* display = static_cast<Display*>(display_handle);
  if (display == nullptr || on_lost == nullptr) return;
  XSetIOErrorHandler(QuietIOError);
  XSetIOErrorExitHandler(display, EndOnLostConnection, const_cast<std::function<void()>*>(on_lost));
}

}  // namespace kalv
