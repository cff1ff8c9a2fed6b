#include "effects/common/frames.h"

#include <algorithm>

#include "base/object_numbers.h"
#include "base/quad_helpers.h"

namespace kalv {
namespace {

// a / b (a >= 0, b > 0) rounded to nearest, ties to even, in integers.
int64_t DivideRounded(int64_t a, int64_t b) {
  const int64_t q = a / b;
  const int64_t twice_rem = 2 * (a % b);
  if (twice_rem > b || (twice_rem == b && (q & 1) != 0)) return q + 1;
  return q;
}

// Rectangle origins far outside any surface copy only black; clamping keeps
// huge frame indices from overflowing the coordinates.
int ClampCoordinate(int64_t v) {
  constexpr int64_t kLimit = 4 * static_cast<int64_t>(kMaxSurfaceSide);
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

int32_t GrabFrame(SharedHelpers& h, Platform& p, int32_t sheet, int32_t index, int32_t count, int32_t mode) {
  const auto sheet_number = static_cast<uint32_t>(sheet);
  const int64_t w = SpriteWidth(p, sheet_number);
  int64_t frame_h = SpriteHeight(p, sheet_number);
  int64_t per_row = std::max<int32_t>(count, 1);
  if (per_row >= 8) {
    const int64_t rows = (per_row + 7) / 8;
    frame_h = DivideRounded(frame_h, rows);
    per_row = 8;
  }
  const int64_t frame_w = w / per_row;
  const int64_t column = index % per_row;
  const int64_t row = index / per_row;

  const int32_t number = NewObjectNumber(h, p);
  SelectTarget(p, sheet);
  (void)GrabSprite(p, static_cast<uint32_t>(number), ClampCoordinate(column * frame_w), ClampCoordinate(row * frame_h),
                   static_cast<int>(frame_w), static_cast<int>(frame_h), mode);
  SelectTarget(p, kBackBuffer);
  if (mode == kSpriteTexture) MakeQuad(p, number, number, 0);
  return number;
}

}  // namespace kalv
