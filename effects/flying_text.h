// Layer 22: a text shown one group of lines at a time. The letters of a
// group arrive by one of seventeen entry styles (appearing in place, fading
// or growing in after delays, flying in from the centre, the sides, above or
// below), stay for a hold time, and leave by one of seven exit styles while
// fading, shrinking or spinning out; then the next group arrives. A letter
// shows only while its centre lies inside the text block. In quad mode the
// letters are drawn off screen and shown filled with a vertically scrolling
// picture, as one quad that fades in and out.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "layer/layer_context.h"
#include "layer/layer_module.h"
#include "layer/script_target.h"

namespace kalv {

constexpr int32_t kMaxFlyingLetters = 2048;
constexpr int32_t kMaxLetterGroups = 64;
constexpr int32_t kRandomEntryStyle = 17;
constexpr int32_t kRandomExitStyle = 7;

namespace flying_flag {
constexpr int32_t kFade = 0x1;   // entry: fade in; exit: fade out
constexpr int32_t kMoves = 0x2;  // entry: the style moves its letters (set by the layer)
constexpr int32_t kGrow = 0x4;   // entry: grow in; exit: shrink out
constexpr int32_t kQuad = 0x8;   // entry: quad mode
constexpr int32_t kSpin = 0x10;  // entry: spin in; exit: spin out
}  // namespace flying_flag

struct LetterElement {
  int32_t Visible = 0;
  int32_t Quad = 0;
  float X = 0.0f, Y = 0.0f;
  float HomeX = 0.0f, HomeY = 0.0f;
  float TargetX = 0.0f, TargetY = 0.0f;
  float Vx = 0.0f, Vy = 0.0f;
  int32_t Alpha = 0;
  int32_t AlphaLimit = 255;
  int32_t AlphaStep = 5;
  int32_t AppearDelay = 0;
  float Speed = 0.0f;  // 0: not moving (arrived)
  int32_t MoveDelay = 0;
  float Size = 0.0f;
  int32_t GrowDelay = 0;
  int32_t Angle = 0;
};

struct FlyingText {
  int32_t Prepared = 0;
  std::array<int32_t, 60> Glyphs{};  // quads of the characters 32-91
  // The copied parameter block.
  float X0 = 0.0f, Y0 = 0.0f;
  int32_t LinesPerGroup = 1;
  int32_t HoldTime = 0;
  int32_t EntryStyle = 0;
  int32_t EntryFlags = 0;
  int32_t ExitStyle = 0;
  int32_t ExitFlags = 0;
  int32_t CellSize = 0;
  int32_t XOffset = 0, YOffset = 0;  // set by the sequence script
  float Zoom = 100.0f, ZoomApplied = 100.0f;
  int32_t Cell = 8;
  int32_t LastElement = -1;
  int64_t HoldStart = 0;  // milliseconds
  int32_t Phase = 0;  // 0 arriving, 1 showing or leaving
  std::array<int32_t, kMaxLetterGroups> GroupFirst{}, GroupLast{};
  int32_t Bottom = 0, Right = 0;
  int32_t GroupCount = 0;
  int32_t CurrentGroup = 0;
  int32_t CentreX = 0, CentreY = 0;
  int32_t Fade = 0;
  int32_t AlphaStep = 5;
  float GrowStep = 0.0f;
  int32_t PreRenderRequested = 0;
  float BackgroundOffset = 0.0f, BackgroundRate = 0.0f;
  int32_t AreaWidth = 0, AreaHeight = 0;
  int32_t BackgroundSprite = 0, TextSprite = 0, GrabSprite = 0;
  std::vector<LetterElement> Elements;
};

void PrepareFlyingText(LayerContext& c, FlyingText& s);
void StartLetterGroup(LayerContext& c, FlyingText& s);
void DrawFlyingText(LayerContext& c, FlyingText& s);
void PreRenderFlyingText(LayerContext& c, FlyingText& s);
// The layer's render step: the text quad in quad mode, else the letters.
void RenderFlyingText(LayerContext& c, FlyingText& s);
// The sequence script's restart of group n (below 0 or not below the group
// count: group 0): the current group's letters go back to their start
// state, group n becomes current and shown with its hold already over and
// fade 0, so the next frame ends it and starts group n + 1.
void RestartLetterGroup(LayerContext& c, FlyingText& s, int32_t n);
// The script's target 22: offsets, zoom, hold time, background rate and
// entry style; its item is a letter group, which the item commands restart.
extern const ScriptTarget kFlyingTextTarget;
// A new round of the timeline: group 0 starts again.
void RestartFlyingText(LayerContext& c, FlyingText& s);

// Layer 22's module, prepared in two steps; in quad mode the letters are
// drawn before the back buffer is cleared.
inline constexpr LayerModule<FlyingText> kFlyingTextModule = {
    .id = 22,
    .flag = &EngineSettings::Layer22On,
    .prepare = {PrepareFlyingText, StartLetterGroup},
    .render = RenderFlyingText,
    .pre_render = PreRenderFlyingText,
    .round_reset = RestartFlyingText,
    .target = &kFlyingTextTarget,
};

}  // namespace kalv
