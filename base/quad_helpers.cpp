/*
 * Works out the four corner points of textured quads and passes them to the platform. MakeQuad
 * keys the sprite, creates the quad, then gives the sprite's size to SetQuadRotation at angle 0.
 * Both corner functions end in SetQuadCornerPoints, one from fixed layouts, the other from polar
 * angles.
 */
#include "base/quad_helpers.h"

#include <cmath>

#include "base/exact_maths.h"

namespace kalv {
namespace {

constexpr float kDegreesToRadians = 0.017453294f;
constexpr float kQuadPi = 3.1415929f;

// Takes x, y pairs in corner order and regroups them into separate x and y arrays.
QuadCorners Corners(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  return QuadCorners{{x0, x1, x2, x3}, {y0, y1, y2, y3}};
}

}  // namespace

void SetQuadMode(Platform& p, int32_t flags, int32_t value) {
  if (flags & 1) SetQuadBlending(p, value != 0);
  if (flags & 2) SetQuadFiltering(p, value != 0);
}

void MakeQuad(Platform& p, int32_t quad, int32_t sprite, uint32_t key) {
  const auto s = static_cast<uint32_t>(sprite);
  SetSpriteKey(p, s, static_cast<int>(key & 0xFF), static_cast<int>((key >> 8) & 0xFF),
               static_cast<int>((key >> 16) & 0xFF));
  (void)CreateQuad(p, static_cast<uint32_t>(quad), s);
  SetQuadRotation(p, quad, static_cast<float>(SpriteWidth(p, s)), static_cast<float>(SpriteHeight(p, s)), 0.0f);
}

void SetQuadCorners(Platform& p, int32_t quad, int32_t w, int32_t h, int32_t flags) {
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  QuadCorners c;
  // Bit 1 is tested first, so flags 3 flips top to bottom only.
  if (flags & 2) {
    c = Corners(0, fh, fw, fh, fw, 0, 0, 0);
  } else if (flags & 1) {
    c = Corners(fw, 0, 0, 0, 0, fh, fw, fh);
  } else if (flags & 4) {
    c = Corners(fw, fh, 0, fh, 0, 0, fw, 0);
  } else if (flags == 0) {
    c = Corners(0, 0, fw, 0, fw, fh, 0, fh);
  } else {
    return;
  }
  SetQuadCornerPoints(p, static_cast<uint32_t>(quad), c);
}

void SetQuadRotation(Platform& p, int32_t quad, float w, float h, float angle) {
  // Adding 270 degrees makes theta point straight up on screen at angle 0, so theta - alpha is the
  // top-left corner. With w = 6 and h = 8, r is 5 and that corner lands near (-3, -4).
  const float theta = (angle + 270.0f) * kDegreesToRadians;
  const float r = std::sqrt(w * w + h * h) * 0.5f;
  // Half the angle between the diagonals; a zero height (a flat quad) is
  // taken as the limit of w / h instead of dividing by zero.
  float alpha;
  if (h != 0.0f) {
    alpha = AtanF(w / h);
  } else {
    alpha = w > 0.0f ? kQuadPi * 0.5f : (w < 0.0f ? -kQuadPi * 0.5f : 0.0f);
  }
  const float angles[4] = {theta - alpha, theta + alpha, theta - alpha + kQuadPi, theta + alpha + kQuadPi};
  QuadCorners c;
  for (int i = 0; i < 4; ++i) {
    c.x[i] = r * CosF(angles[i]);
    c.y[i] = r * SinF(angles[i]);
  }
  SetQuadCornerPoints(p, static_cast<uint32_t>(quad), c);
}

}  // namespace kalv
