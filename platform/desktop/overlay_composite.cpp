/*
 * Layers a desktop region, a stretched window frame and an overlay picture into one surface, each
 * placed relative to the region's top left corner. A separate helper computes centred positions.
 */
#include "platform/desktop/overlay_composite.h"

#include <algorithm>

#include "platform/render/raster2d.h"

namespace kalv {

Rect CentredOn(int desktop_w, int desktop_h, int w, int h) {
  // Integer division rounds toward zero, so negative values need their own branch: -5 gives -(6 /
  // 2) = -3, not -2.
  const auto half = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  return Rect{half(desktop_w - w), half(desktop_h - h), w, h};
}

Surface CompositeOverlay(const DesktopPicture& desktop, Rect window, const Surface& frame, Rect overlay,
                         const Surface& picture, Pixel key) {
  const int left = std::min(window.x, overlay.x), top = std::min(window.y, overlay.y);
  const int right = std::max(window.x + window.w, overlay.x + overlay.w);
  const int bottom = std::max(window.y + window.h, overlay.y + overlay.h);
  Surface out(right - left, bottom - top);
  if (out.Empty()) return out;
  CopyDesktopPicture(desktop, left, top, out);
  if (!frame.Empty()) StretchBlit(out, window.x - left, window.y - top, window.w, window.h, frame);
  if (picture.Empty()) return out;
  const Rect visible = ClipToSurface(out, Rect{overlay.x - left, overlay.y - top, overlay.w, overlay.h});
  for (int y = visible.y; y < visible.y + visible.h; ++y) {
    // A picture smaller than the overlay repeats. Clipping never starts before the overlay's own
    // origin, so the remainder is not negative.
    const Pixel* src = picture.Row((y - (overlay.y - top)) % picture.height);
    Pixel* dst = out.Row(y);
    for (int x = visible.x; x < visible.x + visible.w; ++x) {
      const Pixel p = src[(x - (overlay.x - left)) % picture.width];
      if (p != key) dst[x] = p;
    }
  }
  return out;
}

}  // namespace kalv
