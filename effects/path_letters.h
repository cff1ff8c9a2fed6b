// Layer 21: the letters of a text, one after another, fly in straight lines
// from point to point of a path drawn by the author. They enter from the
// right edge in a row, follow the path and at its end leave to the left and
// start again, or jump back to a chosen point and loop. The layer fades in
// when it starts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effects/common/fader.h"
#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

// The text slot holds at most 257 letters; the path at most 256 points
// (0 ... 255) and the end point appended to them.
constexpr int32_t kMaxPathLetters = 257;
constexpr int32_t kMaxPathPointIndex = 255;
constexpr int32_t kPathTableSize = 257;

struct PathLetter {
  int32_t Quad = 0;
  float Fx = 0.0f, Fy = 0.0f;
  int16_t Tx = 0, Ty = 0;
  float Sx = 0.0f, Sy = 0.0f;
  int32_t Segment = 0;
};

struct PathLetters {
  int32_t Prepared = 0;
  int32_t EndMode = 0;
  int32_t Speed = 0;
  int32_t LetterSize = 0;
  int32_t LoopPoint = 0;
  int32_t N = 0;  // last point index, the appended end point included
  std::array<int16_t, kPathTableSize> Px{}, Py{};
  std::vector<PathLetter> Letters;
  Fader fader;
};

void PreparePathLetters(LayerContext& c, PathLetters& s);
void DrawPathLetters(LayerContext& c, PathLetters& s);

bool EndPathLetters(LayerContext& c, PathLetters& s);
void RestartPathLetters(LayerContext& c, PathLetters& s);
int32_t SwitchPathLetters(LayerContext& c, PathLetters& s, int32_t mode, int32_t direction);

// Layer 21's module: the letters fade like the figure-eight's.
inline constexpr LayerModule<PathLetters> kPathLettersModule = {
    .id = 21,
    .flag = &EngineSettings::Layer21On,
    .prepare = {PreparePathLetters},
    .render = DrawPathLetters,
    .timeline_end = EndPathLetters,
    .round_reset = RestartPathLetters,
    .set_layer = SwitchPathLetters,
};

}  // namespace kalv
