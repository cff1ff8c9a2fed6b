// Render targets of the 3D device: the back buffer or a sprite whose surface
// the device draws into. Every surface here is renderable, so a render-target
// sprite is a plain sprite.
#include "platform/platform.h"

#include "platform/render/raster2d.h"

namespace kalv {

Surface* RenderTargetSurface(Platform& p) {
  if (p.render_target_3d != kBackBuffer) {
    if (Sprite* s = FindSprite(p, static_cast<uint32_t>(p.render_target_3d))) return &s->texture->surface;
    p.render_target_3d = kBackBuffer;  // the sprite was freed
  }
  return &p.back_buffer;
}

bool MakeRenderTargetSprite(Platform& p, uint32_t n, int w, int h) {
  return CreateSprite(p, n, w, h, kSpritePlain);
}

// The device changes targets only between scenes: an open scene is ended,
// the target switched and the scene begun again; outside a scene only the
// target changes.
void SetRenderTarget3D(Platform& p, int32_t sprite) {
  const bool was_in_scene = p.device.in_scene;
  if (was_in_scene) End3DScene(p);
  const bool known = sprite >= 0 && FindSprite(p, static_cast<uint32_t>(sprite)) != nullptr;
  p.render_target_3d = known ? sprite : kBackBuffer;
  if (was_in_scene) Begin3DScene(p);
}

void ClearViewport3D(Platform& p, uint32_t colour) {
  Surface& target = *RenderTargetSurface(p);
  FillRect(target, EffectiveViewport(p.device, target.width, target.height), PixelFromColour(colour));
}

}  // namespace kalv
