#include "base/sprite_helpers.h"

#include "platform/render/raster2d.h"

namespace kalv {

void MirrorSprite(Platform& p, int32_t sprite, int32_t flags) {
  const auto n = static_cast<uint32_t>(sprite);
  if (!StartDrawing(p, DrawOutputKind::Sprite, n)) return;
  Surface& s = *DrawingSurface(p);
  const int w = s.width;
  const int h = s.height;
  // A stretch onto itself with a negative extent mirrors along that axis;
  // the stretch copies safely when source and destination are the same.
  if (flags & 2) StretchBlit(s, 0, h - 1, w, -h, s);
  if (flags & 1) StretchBlit(s, w - 1, 0, -w, h, s);
  if (flags & 4) StretchBlit(s, w - 1, h - 1, -w, -h, s);
  StopDrawing(p);
}

void SetKeyColour(Platform& p, int32_t sprite, uint32_t colour) {
  if (colour == 0) return;
  SetSpriteKey(p, static_cast<uint32_t>(sprite), static_cast<int>(colour & 0xFF),
               static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace kalv
