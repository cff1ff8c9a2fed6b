// No X window system under WebAssembly: no desktop to read, no window to
// look after.
#include "platform/desktop/x11_desktop.h"

namespace kalv {

bool CaptureX11Desktop(int x, int y, Surface& out) {
  (void)x;
  (void)y;
  (void)out;
  return false;
}

bool UseDefaultX11Colormap(void* display, unsigned long window) {
  (void)display;
  (void)window;
  return false;
}

unsigned long DefaultX11VisualId(void* display) {
  (void)display;
  return 0;
}

void RaiseX11Window(void* display, unsigned long window) {
  (void)display;
  (void)window;
}

void WatchX11Connection(void* display, const std::function<void()>* on_lost) {
  (void)display;
  (void)on_lost;
}

}  // namespace kalv
