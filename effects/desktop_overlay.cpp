/*
 * Sizes, fills and opens the picture window that lies over the show's window. The show's size, the
 * client area and the description's margin give one size for the window and one for the picture.
 * The decoded image is stretched to the picture size and handed over with the offsets and the
 * see-through colour. The state is filled in last, so a check that fails on the way leaves its
 * fields as they were.
 */
#include "effects/desktop_overlay.h"

#include <algorithm>
#include <cmath>

#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "platform/render/raster2d.h"

namespace kalv {
namespace {

// Ties go to the even number in the default rounding mode: 2.5 gives 2.
int RoundedSide(float side) { return static_cast<int>(std::nearbyint(side)); }

}  // namespace

OverlayGeometry ComputeOverlayGeometry(int32_t width, int32_t height, int client_w, int client_h,
                                       int32_t margin_percent) {
  const float margin = static_cast<float>(std::clamp(margin_percent, 0, kOverlayMarginMax));
  // The margin comes from the show's size, not the client area's: width 640 at 10 percent gives
  // 64, so a client 1280 wide gets a window of 1344.
  const float mx = static_cast<float>(width) / 100.0f * margin;
  const float my = static_cast<float>(height) / 100.0f * margin;
  OverlayGeometry g;
  g.picture_w = RoundedSide(static_cast<float>(width) + mx);
  g.picture_h = RoundedSide(static_cast<float>(height) + my);
  g.w = RoundedSide(static_cast<float>(client_w) + mx);
  g.h = RoundedSide(static_cast<float>(client_h) + my);
  return g;
}

void OpenDesktopOverlay(LayerContext& c, DesktopOverlayState& s) {
  Platform& p = c.platform;
  if (c.settings.DesktopModeOn == 0 || !p.windowed) return;
  // The platform's window decides here, not s.open.
  if (OverlayWindowExists(p)) {
    CloseOverlayWindow(p);
    s.open = false;
    return;
  }
  const OverlayGeometry g =
      ComputeOverlayGeometry(c.settings.Width, c.settings.Height, WindowClientWidth(p), WindowClientHeight(p),
                             c.demo.ReadInt(field::DesktopParams::MarginPercent));
  OverlayWindow overlay;
  overlay.w = g.w;
  overlay.h = g.h;
  overlay.dx = c.demo.ReadInt(field::DesktopParams::XOffset);
  overlay.dy = c.demo.ReadInt(field::DesktopParams::YOffset);
  overlay.key = PixelFromColour(static_cast<uint32_t>(c.demo.ReadInt(field::DesktopParams::SeeThroughColour)) & 0xFFFFFFu);
  const LoadedResource bytes = LoadResource(c.helpers, c.demo.SlotBytes(slot::DesktopImage));
  const auto n = static_cast<uint32_t>(NewObjectNumber(c.helpers, p));
  if (bytes.Empty() || !DecodeImage(p, n, bytes.bytes)) return;
  Image* image = FindImage(p, n);
  // The resized picture is as large as the overlay: only made when the
  // window's copy of it fits the show's surfaces, and then handed to the
  // window, so the image keeps the picture at its own size.
  if (image == nullptr || image->surface.Empty() || g.w <= 0 || g.h <= 0 ||
      !OverlayFits(p, overlay, g.picture_w, g.picture_h)) {
    FreeImage(p, n);
    return;
  }
  overlay.picture = Surface(g.picture_w, g.picture_h);
  if (overlay.picture.Empty()) {
    FreeImage(p, n);
    return;
  }
  StretchBlit(overlay.picture, 0, 0, overlay.picture.width, overlay.picture.height, image->surface);
  s.image = n;
  // Open takes the platform's answer, while the image number is kept either way.
  s.open = OpenOverlayWindow(p, std::move(overlay));
}

}  // namespace kalv
