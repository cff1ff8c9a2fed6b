// Layer 14: a screen-filling backdrop in one of seven modes: a stretched
// picture; a picture dropping in from above or sliding in from the left and
// bouncing to rest; a picture seen through a grid of pulsing square
// openings; the desktop under the window; grey static; or black letterbox
// bars over the borders. The layer fades in to its alpha maximum.
#pragma once

#include <array>
#include <cstdint>

#include "effects/common/fader.h"
#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

struct ScriptTarget;

enum : int32_t {
  kBackdropStretched = 0,
  kBackdropDropIn = 1,
  kBackdropSlideIn = 2,
  kBackdropOpenings = 3,
  kBackdropDesktop = 4,
  kBackdropStatic = 5,
  kBackdropLetterbox = 6,
};

constexpr int kOpeningRows = 15;
constexpr int kOpeningColumns = 20;
constexpr int kOpeningCount = 16;
constexpr int32_t kOpeningSide = 32;

struct OpeningCell {
  int32_t Value = 0;      // 0-15: the opening drawn here
  int32_t Direction = 1;  // +1 growing, -1 shrinking
};

struct BackdropState {
  int32_t Prepared = 0;
  int32_t Mode = 0;
  int32_t Sprite = 0;  // the backdrop sprite (and its quad, except for the desktop)
  Fader fader;
  float X = 0.0f;
  float Y = 0.0f;
  int32_t QuadFlags = 0;  // set by the sequence script; 0 = none
  // 1 when the sprite holds the desktop under the window (mode 4 in a window).
  int32_t DesktopPicture = 0;
  // Modes 1 and 2: the drop-in.
  float Bounce = 0.0f;  // B
  float Speed = 0.0f;   // v
  int32_t Wait = 0;
  float Divisor = 0.0f;
  int32_t Axis = 0;   // 1 vertical, 2 horizontal
  int32_t Phase = 0;  // not 0 = falling
  float Remaining = 0.0f;
  // Mode 3.
  int32_t Picture = 0;
  std::array<int32_t, kOpeningCount> Openings{};
  std::array<std::array<OpeningCell, kOpeningColumns>, kOpeningRows> Cells{};
};

void PrepareBackdrop(LayerContext& c, BackdropState& s);
void DrawBackdrop(LayerContext& c, BackdropState& s);

// Puts the picture of modes 1 and 2 back above (or left of) the screen,
// ready to drop in again.
void RestartDropIn(LayerContext& c, BackdropState& s);

// The timeline's actions on layer 14: fade out at the end (true while it is
// still visible); fade in and restart the drop-in for a new round; fade in
// or out for a set-layer call.
bool EndBackdrop(LayerContext& c, BackdropState& s);
void RestartBackdrop(LayerContext& c, BackdropState& s);
int32_t SwitchBackdrop(LayerContext& c, BackdropState& s, int32_t mode, int32_t direction);

// The sprite holding the desktop under the window, or 0: the frame loop
// makes its screen fade of it and does not let the window be dragged.
int32_t BackdropDesktopSprite(LayerContext& c, BackdropState& s);

// The sequence script's table for layer 14: the picture's place, the
// layer's fader level and the quad-mode flags; readouts x, y and alpha (the
// fader level).
extern const ScriptTarget kBackdropTarget;

// Layer 14's module; a new round also restarts its drop-in.
inline constexpr LayerModule<BackdropState> kBackdropModule = {
    .id = 14,
    .flag = &EngineSettings::Layer14On,
    .prepare = {PrepareBackdrop},
    .render = DrawBackdrop,
    .timeline_end = EndBackdrop,
    .round_reset = RestartBackdrop,
    .set_layer = SwitchBackdrop,
    .desktop_picture = BackdropDesktopSprite,
    .target = &kBackdropTarget,
};

}  // namespace kalv
