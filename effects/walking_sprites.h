// Layer 7: a crowd of small animated sprites that walk, hop and bounce about
// the screen, turn at the edges, land on pixels of a floor colour and turn at
// pixels of a wall colour that the earlier layers drew, and may spin, wobble
// after a landing, mirror themselves when they turn and run through the
// frames of a sheet. The layer fades in to its alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/common/fader.h"
#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

struct ScriptTarget;

// Every walker owns a copy of every frame, so walkers x frames sprites are
// made; the crowd is cut to stay within this many.
constexpr int32_t kMaxWalkerSprites = 4096;
constexpr int32_t kMaxWalkerFrames = 256;
constexpr int32_t kNoColour = -1;

struct Walker {
  int32_t Quad = 0;  // the sprite number drawn this frame
  float X = 0.0f, Y = 0.0f;  // centre
  float Vx = 0.0f, Vy = 0.0f;
  float G = 0.0f;  // extra vertical speed, 0 until the first landing
  float Scale = 0.0f;  // percent
  float W = 0.0f, H = 0.0f;
  int32_t XMin = 0, XMax = 0, YMax = 0;
  int32_t Spin = 0;  // degrees per frame, sign = direction
  float Angle = 0.0f;
  int32_t FrameDelayCounter = 0;
  int32_t CurrentFrame = 0;
  int32_t FrameCount = 0;
  // The animation runs FirstFrame .. EndFrame - 1 (0 and the frame count
  // after preparation; the script may narrow it).
  int32_t FirstFrame = 0;
  int32_t EndFrame = 0;
  float WobbleX = 0.0f, WobbleY = 0.0f;
  float WobbleSizeX = 0.0f, WobbleSizeY = 0.0f;
  float WobbleAngleX = 0.0f, WobbleAngleY = 0.0f;
  // MirrorSprite flags to apply before drawing (1 left to right when it
  // turns; the script may ask for 2, top to bottom); 0 = none.
  int32_t MirrorRequest = 0;
};

struct WalkersState {
  int32_t Prepared = 0;
  // The parameter block.
  int32_t Count = 0;
  int32_t ScaleParam = 0;
  int32_t WobbleSpeed = 0;
  int32_t AlphaPercent = 0;
  int32_t SpinParam = 0;
  int32_t FloorOffset = 0;
  int32_t WallColour = kNoColour;
  int32_t FloorColour = kNoColour;
  int32_t MirrorOnTurn = 0;
  int32_t FrameCount = 0;
  int32_t FrameDelay = 0;
  // Derived.
  int32_t FloorLine = 0;
  int32_t Ceiling = 0;
  int32_t PictureWidth = 0;  // the reference picture (frame 0, or the sheet)
  int32_t PictureHeight = 0;
  int32_t QuadFlags = 0;  // set by the sequence script; 0 = none
  std::vector<Walker> Walkers;
  // Walker w's copy of frame f is entry w x FrameCount + f; without frames
  // each walker has one sprite, entry w.
  std::vector<int32_t> Frames;
  Fader fader;
};

void PrepareWalkers(LayerContext& c, WalkersState& s);
void DrawWalkers(LayerContext& c, WalkersState& s);

// Walker `index`, or nullptr when there is no such walker (the script's
// indices are not trusted).
Walker* FindWalker(WalkersState& s, int32_t index);

// Gives walker `index` a new scale (percent): its size, its bounds and the
// corners of its quads follow, and it is moved in from beyond the new x max.
// Nothing happens for an index without a walker.
void SetWalkerScale(LayerContext& c, WalkersState& s, int32_t index, float scale);

// The timeline's actions on layer 7.
bool EndWalkers(LayerContext& c, WalkersState& s);
void RestartWalkers(LayerContext& c, WalkersState& s);
int32_t SwitchWalkers(LayerContext& c, WalkersState& s, int32_t mode, int32_t direction);

// The sequence script's table for layer 7; the item is walker k. It acts
// only when Layer7On is set: place, landing height, speed, scale, frames and
// mirroring of walker k, the layer's fader level and quad-mode flags;
// readouts x, y, zoom (scale), speed (vx) and alpha (the fader level).
extern const ScriptTarget kWalkersTarget;

// Layer 7's module: the walkers fade out at their end and in again.
inline constexpr LayerModule<WalkersState> kWalkersModule = {
    .id = 7,
    .flag = &EngineSettings::Layer7On,
    .prepare = {PrepareWalkers},
    .render = DrawWalkers,
    .timeline_end = EndWalkers,
    .round_reset = RestartWalkers,
    .set_layer = SwitchWalkers,
    .target = &kWalkersTarget,
};

}  // namespace kalv
