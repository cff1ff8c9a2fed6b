#include "shell/frame_loop.h"

#include <algorithm>
#include <climits>

#include "base/object_numbers.h"
#include "effects/script/script_step.h"
#include "shell/frame_3d.h"
#include "shell/keys.h"
#include "shell/layer_dispatch.h"
#include "shell/layer_table.h"
#include "shell/screenshot.h"
#include "shell/script_host.h"
#include "shell/show_pause.h"
#include "shell/sound_output.h"
#include "shell/timeline.h"

namespace kalv {
namespace {

void SetUpScreenFade(Engine& e) {
  ScreenFade& fade = e.fade;
  const int32_t desktop = e.platform.windowed ? DesktopPictureSprite(e) : 0;
  if (e.settings.FadeOn && desktop != 0) {
    // In a window over the desktop the show fades in from the desktop.
    const auto n = static_cast<uint32_t>(desktop);
    SetSpriteKey(e.platform, n, 0xFF, 0x00, 0xFF);
    fade.has_quad = CreateQuad(e.platform, n, n);
    fade.quad = n;
    fade.shows_desktop = fade.has_quad;
  } else if (e.settings.FadeOn) {
    const uint32_t n = static_cast<uint32_t>(NewObjectNumber(e.helpers, e.platform));
    if (CreateSprite(e.platform, n, e.settings.ScreenWidth, e.settings.ScreenHeight, kSpriteTexture)) {
      SetSpriteKey(e.platform, n, 0xFF, 0x00, 0xFF);  // magenta is transparent
      fade.has_quad = CreateQuad(e.platform, n, n);
      fade.quad = n;
    }
  }
  // The show starts covered and fades in over 51 frames.
  fade.fader = Fader{-5, 255, 255};
}

}  // namespace

// Set-up before the first frame.
void StartFrameLoop(Engine& e) {
  OpenSoundOutput(e);
  // With a sequence script the script alone starts the music; the script
  // state itself is set up only at the end, so the flag is read here.
  SetUpMusic(e, e.music, ScriptPresence(e.demo) != 0);
  SetUpLayersBeforeFirstFrame(e);
  SetUpScreenFade(e);
  FeedSoundOutput(e);
  OpenDesktopOverlay(e, e.overlay);
  e.late_effect_start_tick = e.demo.ReadInt(field::LateEffectParams::StartTick);
  if (e.platform.windowed) ShowDisplayWindow(e.platform);
  e.keys.last_tune_key = -1;
  SetUp3DBeforeFirstFrame(e);
  SetUpScript(e);
  // The splash image stays a second before the first frame.
  if (e.splash_shown) BeginPause(e, PauseKind::Splash, 1000);
}

void SetUpFrameLoop(Engine& e) {
  StartFrameLoop(e);
  SleepOutPauses(e);
}

namespace {

// Step 1: when a tick is due, one timeline tick or, with a sequence
// script, one script step; the script's tick counter advances on its own
// clock, so that a step that yields (and so runs again on the next frame)
// does not count a tick.
void AdvanceClock(Engine& e) {
  const uint32_t now = Milliseconds(e.platform);
  if (static_cast<int32_t>(now - e.timeline.next_tick_ms) <= 0) return;
  const uint32_t tick_ms = static_cast<uint32_t>(std::max(0, e.timeline.tick_ms));
  e.timeline.next_tick_ms = now + tick_ms;
  CheckTimeLimit(e, e.music);
  if (!e.script.present) {
    TimelineTick(e);
    return;
  }
  if (static_cast<int32_t>(now - e.script.next_count_ms) > 0) {
    if (e.timeline.tick < INT32_MAX) ++e.timeline.tick;
    e.script.next_count_ms = now + tick_ms;
  }
  RunScriptTick(e);
}

// The clock of the ending fade-out starts when the show is asked to end.
// Returns the milliseconds since then (0 when it starts now).
int64_t EndingFadeElapsed(Engine& e) {
  ScreenFade& fade = e.fade;
  const uint32_t now = Milliseconds(e.platform);
  if (!fade.ending_clock_started) {
    fade.ending_clock_started = true;
    fade.ending_since_ms = now;
    fade.ending_limit_ms = ExitFadeLimitMs(e.settings, e.platform.windowed);
  }
  return static_cast<uint32_t>(now - fade.ending_since_ms);
}

// The ending fade-out's level is at least the part of its time limit that
// has passed: at the show's pace the frames stay ahead of it and the fade is
// the usual 51 frames; when frames are slow the clock finishes it.
void HurryEndingFade(Engine& e) {
  ScreenFade& fade = e.fade;
  if (fade.state != kFadeEnding) return;
  const int64_t elapsed = EndingFadeElapsed(e);
  const int64_t due = std::min<int64_t>(fade.fader.Maximum, elapsed * fade.fader.Maximum / fade.ending_limit_ms);
  if (fade.fader.Level < due) fade.fader.Level = static_cast<int32_t>(due);
}

// After a frame: once the time limit has passed, that frame was the last,
// so a slow frame is not followed by another.
void EndWhenTimeIsUp(Engine& e) {
  if (e.fade.state == kFadeEnding && EndingFadeElapsed(e) >= e.fade.ending_limit_ms) e.fade.state = kFadeEnd;
}

void DrawScreenFade(Engine& e) {
  ScreenFade& fade = e.fade;
  StepFader(fade.fader);
  HurryEndingFade(e);
  const int32_t level = fade.fader.Level;
  if (level > 0 && fade.has_quad) {
    SetQuadBlending(e.platform, false);
    // The fade covers the whole screen, border rows included, also when the
    // 3D letterbox keeps the viewport between the borders.
    DrawQuadOverWholeTarget(e.platform, fade.quad, 0.0f, 0.0f, level);
  }
  if (level >= fade.fader.Maximum && fade.state == kFadeEnding) fade.state = kFadeEnd;
}

void PollWindow(Engine& e) {
  Platform& p = e.platform;
  if (!p.windowed) return;
  if (PollWindowEvent(p) == 0) {
    SleepMs(p, static_cast<uint32_t>(std::max(0, e.settings.IdleDelay)));
  } else if (e.settings.DisplayMode == 0 && e.settings.DesktopModeOn == 0 && DesktopPictureSprite(e) == 0) {
    // A window showing the desktop under it is not dragged: the picture
    // would no longer match what lies under it.
    BeginWindowDrag(p);
  }
}

}  // namespace

int64_t ExitFadeLimitMs(const EngineSettings& s, bool windowed) {
  const int64_t fps = s.EffectiveFrameRate > 0 ? s.EffectiveFrameRate : 60;
  // One frame: the presenting period 1 / (rate + 1) s, and in a window the
  // idle delay after it.
  const double frame_ms = 1000.0 / static_cast<double>(fps + 1) + (windowed ? std::max(0, s.IdleDelay) : 0);
  const double fade_ms = 51.0 * frame_ms;
  return static_cast<int64_t>(std::clamp(fade_ms, double{kExitFadeMinMs}, double{kExitFadeMaxMs}));
}

namespace {

// Steps 1-11: the frame up to its key handling, which may start a pause.
void DrawFrame(Engine& e) {
  Platform& p = e.platform;
  AdvanceClock(e);
  e.clock = FrameClock{e.frame_count, e.timeline.tick};
  BeginFrame3D(e, AnyPreRenderDue(e));
  PreRenderLayers(e);
  SelectTarget(p, kBackBuffer);
  ClearTarget(p, static_cast<uint32_t>(e.settings.BackgroundColour));
  for (int k = 0; k < kLayerCount; ++k) {
    const int32_t id = e.layers[static_cast<size_t>(k)].order;
    if (ValidLayerId(id) && e.layers[static_cast<size_t>(id)].visible) RenderLayer(e, id);
  }
  DrawScreenFade(e);
  EndFrame3D(e);
  RunLateEffect(e);
  Present(p);
  FeedSoundOutput(e);
  ++e.frame_count;
  e.trace.frame = e.frame_count;
  PollWindow(e);
  TakeKeyboardSnapshot(p);
  if (AnyKeyHeld(p)) HandleKeys(e);
}

// What follows the key handling, once any pause it started is over.
void FinishFrame(Engine& e) {
  Platform& p = e.platform;
  e.keys.exit_key_held = KeyHeld(p, e.settings.ExitKey);
  // Closing the window through the window system ends the show like the
  // exit key.
  if (WindowCloseRequested(p)) RequestShowEnd(e);
  // An interrupt (Ctrl+C) ends the show after this frame, without a fade.
  if (InterruptRequested(p)) {
    if (e.fade.state != kFadeEnd) TraceEvent(e.trace, "keys", "interrupt: ending");
    e.fade.state = kFadeEnd;
  }
  EndWhenTimeIsUp(e);
  if (RunLimitReached(e)) e.fade.state = kFadeEnd;
}

}  // namespace

void StartFrame(Engine& e) {
  DrawFrame(e);
  if (!Paused(e)) FinishFrame(e);
}

bool ResumeAfterPause(Engine& e) {
  if (!Paused(e)) return true;
  if (PauseLeftMs(e) > 0) return false;
  switch (e.pause.kind) {
    case PauseKind::ScreenshotSave:
      ContinueScreenshot(e);
      return false;
    case PauseKind::ScreenshotFree:
      ContinueScreenshot(e);
      FinishFrame(e);
      return true;
    default:
      e.pause = ShowPause{};
      return true;
  }
}

void SleepOutPauses(Engine& e) {
  while (!ResumeAfterPause(e)) SleepMs(e.platform, PauseLeftMs(e));
}

void RunFrame(Engine& e) {
  StartFrame(e);
  SleepOutPauses(e);
}

bool RunLimitReached(Engine& e) {
  if (e.limits.max_frames >= 0 && static_cast<int64_t>(e.frame_count) >= e.limits.max_frames) return true;
  if (e.limits.max_milliseconds >= 0) {
    const uint32_t elapsed = Milliseconds(e.platform) - e.limits.start_ms;
    if (static_cast<int64_t>(elapsed) >= e.limits.max_milliseconds) return true;
  }
  return false;
}

void RunFrameLoop(Engine& e) {
  SetUpFrameLoop(e);
  if (RunLimitReached(e)) return;
  while (e.fade.state != kFadeEnd) RunFrame(e);
}

}  // namespace kalv
