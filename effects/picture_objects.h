// Layer 23: up to sixteen pictures drawn as quads: placed, scaled, turned,
// translucent, optionally animated from a sheet of frames, and optionally
// moving (turning, sliding with re-entry, or tiled into a scrolling band).
// Objects 0-7 come from the demo description; 8-15 only from the script.
#pragma once

#include <array>
#include <cstdint>

#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

struct ScriptTarget;

constexpr int kPictureObjectCount = 16;
constexpr int kPictureObjectsFromSlots = 8;
// The frame table has a row for objects 0-16 and 129 frames per row.
constexpr int kFrameTableRows = 17;
constexpr int kFramesPerObject = 129;

struct PictureObject {
  int32_t Sprite = 0;  // the image's sprite (and quad when not animated), 0 = none
  // Fields of the object record (the script may change any of them).
  int32_t On = 0;
  float X = 0.0f;  // screen position of the picture's centre
  float Y = 0.0f;
  int32_t Animated = 0;
  int32_t FrameCount = 0;
  int32_t FrameTime = 0;  // milliseconds per frame
  int32_t FirstFrame = 0;
  int32_t EndFrame = 0;   // the cycle runs FirstFrame .. EndFrame - 1
  int32_t Alpha = 0;      // 0 = not drawn
  float Scale = 0.0f;     // percent
  float Angle = 0.0f;     // degrees, clockwise on screen
  int32_t Motion = 0;
  float Speed = 0.0f;
  // Derived and run-time fields.
  int32_t Width = 0;  // picture or frame size
  int32_t Height = 0;
  float ScaledWidth = 0.0f;
  float ScaledHeight = 0.0f;
  int32_t CurrentFrame = 0;
  uint32_t NextFrameTime = 0;  // platform milliseconds
  int32_t Ticked = 0;          // 1 once the first frame change has come
  // Set only by the sequence script.
  int32_t GridColumns = 0;
  int32_t GridRows = 0;
  int32_t GridDx = 0;
  int32_t GridDy = 0;
  int32_t QuadFlags = 0;
};

struct PictureObjects {
  std::array<PictureObject, kPictureObjectCount> Objects{};
  // Frame f of object i is entry kFramesPerObject * i + f; 0 = no frame.
  std::array<int32_t, kFrameTableRows * kFramesPerObject> FrameTable{};
};

// Builds objects 0-7 from the layer's slots.
void PreparePictureObjects(LayerContext& c, PictureObjects& layer);

// Animates, moves and draws objects 0-15 in order.
void DrawPictureObjects(LayerContext& c, PictureObjects& layer);

// The sequence script's table for layer 23; the item is the object 0-15.
extern const ScriptTarget kPictureObjectsTarget;

// Layer 23's module.
inline constexpr LayerModule<PictureObjects> kPictureObjectsModule = {
    .id = 23,
    .flag = &EngineSettings::Layer23On,
    .prepare = {PreparePictureObjects},
    .render = DrawPictureObjects,
    .target = &kPictureObjectsTarget,
};

}  // namespace kalv
