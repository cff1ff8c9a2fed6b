// The desktop a headless run pretends to have under its window: a picture
// given on the command line, or a plain colour.
#include <algorithm>
#include <cstdlib>

#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "platform/render/raster2d.h"
#include "platform/system/system.h"

namespace kalv {

// A leading '#' selects a colour; anything else is read as a file path. `out` is reset first, so a
// failure leaves nothing from an earlier load.
bool LoadDesktopPicture(const std::string& spec, DesktopPicture& out, std::string& error) {
  out = DesktopPicture{};
  if (!spec.empty() && spec[0] == '#') {
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(spec.c_str() + 1, &end, 16);
    // #12345 fails on its length, and #12345G because parsing stops at the G.
    if (spec.size() != 7 || end != spec.c_str() + 7) {
      error = "a colour is written #RRGGBB, not " + spec;
      return false;
    }
    out.colour = static_cast<Pixel>(rgb);
    return true;
  }
  std::string problem;
  const auto bytes = ReadWholeFile(spec, UINT64_MAX, &problem);
  if (!bytes) {
    error = spec + ": " + problem;
    return false;
  }
  std::string why;
  if (!DecodeImageBytes(*bytes, out.picture, &why) || out.picture.Empty()) {
    error = spec + " is not a PNG, JPEG or BMP picture" + (why.empty() ? "" : ": " + why);
    // A picture that failed partway through decoding is not left for the caller.
    out.picture = Surface{};
    return false;
  }
  return true;
}

// The colour goes in first and stays visible wherever the picture does not reach.
void CopyDesktopPicture(const DesktopPicture& desktop, int x, int y, Surface& out) {
  FillRect(out, Rect{0, 0, out.width, out.height}, desktop.colour);
  const Rect visible = ClipToSurface(desktop.picture, Rect{x, y, out.width, out.height});
  // With x = -10, picture column 0 lands in column 0 - (-10) = 10 of `out`.
  if (visible.w > 0 && visible.h > 0) BlitOpaque(out, visible.x - x, visible.y - y, desktop.picture, visible);
}

}  // namespace kalv
