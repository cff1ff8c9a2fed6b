// Platform operations that write files: saving a sprite or the back buffer.
#include "platform/codecs/image_codec.h"
#include "platform/platform.h"
#include "platform/backend/backend.h"
#include "platform/system/system.h"

namespace kalv {

// Clears *error first, so a refusal for a missing sprite or an empty surface returns false with
// *error still 0; only WriteWholeFile can set it after that.
bool SaveSpriteBmp(Platform& p, int32_t n, const std::string& path, int* error) {
  if (error) *error = 0;
  const Surface* s = &p.back_buffer;
  if (n != kBackBuffer) {
    // Negative numbers are refused before the cast, which would wrap -2 to 4294967294.
    Sprite* sprite = n >= 0 ? FindSprite(p, static_cast<uint32_t>(n)) : nullptr;
    if (!sprite) return false;
    s = &sprite->texture->surface;
  }
  if (s->Empty()) return false;
  const std::vector<uint8_t> bmp = EncodeBmp24(*s);
  return WriteWholeFile(path, bmp, {}, error);
}

// Has no back-buffer case: n is only ever looked up as a sprite.
bool HandOverSpriteScreenshot(Platform& p, int32_t n, const std::string& name) {
  Sprite* sprite = n >= 0 ? FindSprite(p, static_cast<uint32_t>(n)) : nullptr;
  if (!sprite || sprite->texture->surface.Empty() || !p.backend) return false;
  return p.backend->HandOverScreenshot(sprite->texture->surface, name);
}

}  // namespace kalv
