// Layer 18: a short text as a chain of letter quads chasing each other along
// a figure-eight (a 1:2 Lissajous curve) around a centre, optionally folded
// into a loop, growing, turning and fading along the chain. The layer fades
// in when it starts.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/common/fader.h"
#include "layer/layer_context.h"
#include "layer/layer_module.h"
#include "layer/script_target.h"

namespace kalv {

// The text slot holds 60 bytes; at most this many letters are made.
constexpr int32_t kMaxFigureEightLetters = 49;

struct FigureEightLetter {
  int32_t Quad = 0;
  int32_t X = 0, Y = 0;
  float Angle = 0.0f;
};

struct FigureEight {
  int32_t Prepared = 0;
  int32_t Folded = 0;
  int32_t Cell = 0;  // the character set's cell size
  int32_t TurnMode = 0;
  int32_t AlphaRamp = 0;
  int32_t SizeMode = 0;
  int32_t SpeedDivisor = 0;
  int32_t Spacing = 0;
  int32_t CentreX = 0, CentreY = 0;
  float XAmplitude = 0.0f, YAmplitude = 0.0f;  // already times pi
  int32_t Last = -1;  // n: index of the last letter
  std::vector<FigureEightLetter> Letters;
  Fader fader;
};

void PrepareFigureEight(LayerContext& c, FigureEight& s);
void DrawFigureEight(LayerContext& c, FigureEight& s);

// The timeline's and SetLayer's actions: fade out at the end, in again.
bool EndFigureEight(LayerContext& c, FigureEight& s);
void RestartFigureEight(LayerContext& c, FigureEight& s);
int32_t SwitchFigureEight(LayerContext& c, FigureEight& s, int32_t mode, int32_t direction);

// The script's target 18: the centre, the amplitudes and the fader's level.
extern const ScriptTarget kFigureEightTarget;

// Layer 18's module: the letters fade out at their end.
inline constexpr LayerModule<FigureEight> kFigureEightModule = {
    .id = 18,
    .flag = &EngineSettings::Layer18On,
    .prepare = {PrepareFigureEight},
    .render = DrawFigureEight,
    .timeline_end = EndFigureEight,
    .round_reset = RestartFigureEight,
    .set_layer = SwitchFigureEight,
    .target = &kFigureEightTarget,
};

}  // namespace kalv
