#include "shell/frame_3d.h"

#include "shell/engine.h"

namespace kalv {

void BeginPrepare3D(Engine& e) { Begin3DScene(e.platform); }

void SetLetterboxViewport(Engine& e) {
  Device3D& d = e.platform.device;
  const EngineSettings& s = e.settings;
  d.viewport = Viewport3D{0, s.BorderHeight, s.ScreenWidth, s.ScreenHeight - 2 * s.BorderHeight, 0.0f, 1.0f};
  d.viewport_set = true;
}

void EndPrepare3D(Engine& e) { End3DScene(e.platform); }

void SetUp3DBeforeFirstFrame(Engine& e) {
  Begin3DScene(e.platform);
  e.platform.device.cull_mode = kCullNone;
  End3DScene(e.platform);
}

void BeginFrame3D(Engine& e) {
  Begin3DScene(e.platform);
  Device3D& d = e.platform.device;
  Surface* target = RenderTargetSurface(e.platform);
  const Rect vp = EffectiveViewport(d, target->width, target->height);
  (void)vp;
}

void EndFrame3D(Engine& e) { End3DScene(e.platform); }

}  // namespace kalv
