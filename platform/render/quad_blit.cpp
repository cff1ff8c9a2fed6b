/*
 * Checks that a quad maps texels one to one onto pixels, clips it to the surface and the clip
 * rectangle, then hands each visible row to the copy loops. All tests come before the first write,
 * so a refused quad leaves the destination unchanged for the caller to rasterize.
 */
#include "platform/render/quad_blit.h"

#include <algorithm>
#include <cmath>

#include "platform/render/pixel_rows.h"

namespace kalv {
namespace {

constexpr Pixel kRgb = 0xFFFFFFu;

// A whole-pixel coordinate that surfaces can hold, or false.
bool WholePixel(float v, int& out) {
  // Negating the comparison also rejects NaN. Below 1.0e7 a float holds whole numbers exactly and
  // the cast fits an int.
  if (!(std::fabs(v) < 1.0e7f) || v != std::floor(v)) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

bool TryDrawQuadAsBlit(Surface& dst, const Surface& texture, float x, float y, const QuadCorners& c, int alpha,
                       const QuadDrawState& state) {
  if (alpha < 255 || state.additive || texture.Empty()) return false;
  const int tw = texture.width, th = texture.height;
  int left = 0, top = 0;
  // A mirrored quad has its first corner on the right, so the smaller x is the left side.
  if (!WholePixel(x + std::min(c.x[0], c.x[1]), left) || !WholePixel(y + c.y[0], top)) return false;
  const float l = c.x[0], r = c.x[1];
  const bool plain = r - l == static_cast<float>(tw);
  const bool mirrored = l - r == static_cast<float>(tw);
  if (!plain && !mirrored) return false;
  // Top edge on y[0] and y[1], bottom on y[2] and y[3], sides vertical.
  if (c.y[1] != c.y[0] || c.y[2] != c.y[3] || c.y[2] - c.y[0] != static_cast<float>(th)) return false;
  if (c.x[2] != c.x[1] || c.x[3] != c.x[0]) return false;

  const Rect clip = state.clip;
  // 64-bit sums keep position plus size from overflowing.
  const int64_t x0 = std::max<int64_t>({left, clip.x, 0});
  const int64_t x1 = std::min<int64_t>({int64_t{left} + tw, int64_t{clip.x} + clip.w, dst.width});
  const int64_t y0 = std::max<int64_t>({top, clip.y, 0});
  const int64_t y1 = std::min<int64_t>({int64_t{top} + th, int64_t{clip.y} + clip.h, dst.height});
  if (x0 >= x1 || y0 >= y1) return true;  // nothing visible
  const Pixel key = state.key & kRgb;
  const int n = static_cast<int>(x1 - x0);
  for (int64_t py = y0; py < y1; ++py) {
    Pixel* out = dst.Row(static_cast<int>(py)) + x0;
    const Pixel* row = texture.Row(static_cast<int>(py - top));
    if (plain) {
      CopyTexelRow(out, row + (x0 - left), n, state.has_key, key);
    } else {
      // Mirrored: destination column left + k shows texel tw - 1 - k.
      CopyTexelRowReversed(out, row + (tw - 1 - (x0 - left)), n, state.has_key, key);
    }
  }
  return true;
}

}  // namespace kalv
