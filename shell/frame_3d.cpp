#include "shell/frame_3d.h"

#include <algorithm>
#include <cstdint>

#include "shell/engine.h"

namespace kalv {

void BeginPrepare3D(Engine& e) {
  Begin3DScene(e.platform);
  Attach3D(e.scene3d, e.platform);
}

void SetLetterboxViewport(Engine& e) {
  const EngineSettings& s = e.settings;
  Begin3DMode(e.scene3d, e.platform);
  // Widened to 64 bits so doubling the border can't overflow, then held at 0 or more: 480 rows
  // with borders of 72 leave 336.
  const int64_t band = std::max<int64_t>(0, int64_t{s.ScreenHeight} - 2 * int64_t{s.BorderHeight});
  SetViewport3D(e.scene3d, e.platform, 0, s.BorderHeight, s.ScreenWidth, static_cast<int32_t>(band));
  End3DMode(e.scene3d, e.platform);
}

void EndPrepare3D(Engine& e) { End3DScene(e.platform); }

void SetUp3DBeforeFirstFrame(Engine& e) {
  Begin3DScene(e.platform);
  Begin3DMode(e.scene3d, e.platform);
  SetCullMode(e.scene3d, e.platform, kCullNone);
  End3DMode(e.scene3d, e.platform);
  End3DScene(e.platform);
}

void BeginFrame3D(Engine& e, bool pre_render_due) {
  Begin3DScene(e.platform);
  Begin3DMode(e.scene3d, e.platform);
  // The frame clears the whole back buffer to the same colour right after
  // the pre-render steps; when the viewport lies on the back buffer and no
  // such step draws in between, that clear covers this one, which is left
  // out (it costs a full-screen fill).
  const bool covered = RenderTargetSurface(e.platform) == &e.platform.back_buffer && !pre_render_due;
  if (!covered) Clear3D(e.scene3d, e.platform, static_cast<uint32_t>(e.settings.BackgroundColour));
}

void EndFrame3D(Engine& e) {
  End3DMode(e.scene3d, e.platform);
  End3DScene(e.platform);
}

}  // namespace kalv
