#include "shell/frame_loop.h"

#include <algorithm>

namespace kalv {
namespace {

// Moving colour bars drawn through the platform until the layers exist.
void DrawTestPattern(Engine& e) {
  Platform& p = e.platform;
  const int w = p.back_buffer.width, h = p.back_buffer.height;
  StartDrawing(p, DrawOutputKind::BackBuffer);
  const uint32_t colours[] = {0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFF0000, 0x000000};
  for (int i = 0; i < 8; ++i) DrawBox(p, i * w / 8, 0, w / 8 + 1, h, colours[i]);
  const int y = static_cast<int>(e.frame_count * 4 % static_cast<uint64_t>(h > 0 ? h : 1));
  DrawBox(p, 0, y, w, 8, 0x808080);
  DrawCircleAt(p, w / 2, h / 2, h / 6, 0x202020, true);
  StopDrawing(p);
}

}  // namespace

bool RunLimitReached(Engine& e) {
  if (e.limits.max_frames >= 0 && static_cast<int64_t>(e.frame_count) >= e.limits.max_frames) return true;
  if (e.limits.max_milliseconds >= 0) {
    const uint32_t elapsed = Milliseconds(e.platform) - e.limits.start_ms;
    if (static_cast<int64_t>(elapsed) >= e.limits.max_milliseconds) return true;
  }
  return false;
}

void RunFrameLoop(Engine& e) {
  Platform& p = e.platform;
  while (e.fade.state != kFadeEnd) {
    ClearTarget(p, static_cast<uint32_t>(e.settings.BackgroundColour));
    DrawTestPattern(e);
    Present(p);
    ++e.frame_count;
    e.trace.frame = e.frame_count;
    if (p.windowed && PollWindowEvent(p) == 0) SleepMs(p, static_cast<uint32_t>(std::max(0, e.settings.IdleDelay)));
    TakeKeyboardSnapshot(p);
    if (KeyHeld(p, e.settings.ExitKey)) e.fade.state = kFadeEnd;
    if (RunLimitReached(e)) e.fade.state = kFadeEnd;
  }
}

}  // namespace kalv
