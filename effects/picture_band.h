// Layer 20: one picture as a full-width band: still; rolling vertically
// (evenly or on a sine) in the band's upper half over a mirrored copy below;
// or cut into nine strips that each roll the picture with a phase of their
// own (blinds). The layer fades in when it starts.
#pragma once

#include <array>
#include <cstdint>

#include "effects/common/fader.h"
#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

constexpr int32_t kBandPictureHeight = 270;  // rows of the picture sprite P
constexpr int32_t kBandRollHeight = 135;     // rows of the roll window R
constexpr int32_t kBandStripHeight = 34;     // rows of one blinds strip
constexpr int kBandStrips = 9;

struct PictureBandState {
  int32_t Prepared = 0;
  // The parameter block.
  int32_t Mode = 0;   // 0-9; other modes draw nothing
  int32_t Top = 0;
  int32_t Height = 0;  // cut to the screen height; <= 0 draws nothing
  float Speed = 0.0f;
  // Sprites and quads.
  int32_t Picture = 0;  // P: screen width x 270, also a quad
  int32_t Roll = 0;     // R: the roll window (modes 1-5) or the picture rows (6-9)
  int32_t Mirror = 0;   // quad M
  int32_t Strip = 0;    // S (modes 6-9)
  std::array<float, kBandStrips> Offsets{};
  float Position = 0.0f;
  int32_t RandomMode = 0;  // mode 5: pick the roll mode at random
  int32_t ImageHeight = 0;
  int32_t CentreX = 0;
  int32_t BandHeight = 0;
  Fader fader;
};

void PreparePictureBand(LayerContext& c, PictureBandState& s);
void DrawPictureBand(LayerContext& c, PictureBandState& s);

// The timeline's actions on layer 20: fade out at the end (true while it is
// still visible), fade in again for a new round or a set-layer call.
bool EndPictureBand(LayerContext& c, PictureBandState& s);
void RestartPictureBand(LayerContext& c, PictureBandState& s);
int32_t SwitchPictureBand(LayerContext& c, PictureBandState& s, int32_t mode, int32_t direction);

// Layer 20's module: the band fades like the walkers.
inline constexpr LayerModule<PictureBandState> kPictureBandModule = {
    .id = 20,
    .flag = &EngineSettings::Layer20On,
    .prepare = {PreparePictureBand},
    .render = DrawPictureBand,
    .timeline_end = EndPictureBand,
    .round_reset = RestartPictureBand,
    .set_layer = SwitchPictureBand,
};

}  // namespace kalv
