// Layer 16: a solid 3D object covered with one picture (a cube, a pyramid,
// a tunnel, a square facing the viewer or a square tilted like a floor),
// turning about its three axes, optionally fogged with depth, its texture
// sliding or turning across the faces. A real mesh drawn by the 3D device
// inside the frame's 3D scene.
#pragma once

#include <cstdint>

#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

struct ScriptTarget;

enum : int32_t { kShapeCube = 0, kShapePyramid = 1, kShapeTunnel = 2, kShapeSquare = 3, kShapeTiltedSquare = 4 };
constexpr int32_t kShapeTextureSide = 256;

struct ShapeState {
  int32_t Prepared = 0;
  // The parameter block.
  int32_t Shape = 0;
  int32_t Culling = 0;
  int32_t KeyColour = 0;
  int32_t FogColour = 0;
  int32_t LetterboxFlag = 0;  // read by the shell
  float FogStart = 0.0f;
  float FogEnd = 0.0f;
  float X = 0.0f, Y = 0.0f, Z = 0.0f;
  float SpinX = 0.0f, SpinY = 0.0f, SpinZ = 0.0f;
  float ScrollU = 0.0f, ScrollV = 0.0f;
  float Turn = 0.0f;
  float AngleX = 0.0f, AngleY = 0.0f, AngleZ = 0.0f;
  // Run-time state.
  int32_t Texture = 0;  // the 256 x 256 texture sprite
  MeshHandle Mesh = 0;  // 0 = no mesh
  // Texture motion, from the start of the program (a prepare keeps them).
  float U = 0.0f, V = 0.0f, TextureAngle = 0.0f;
  int32_t QuadFlags = 0;  // set by the sequence script
};

// Reads the block, makes the texture, switches the fog on when a fog end is
// given and builds the mesh of the chosen shape.
void PrepareShape(LayerContext& c, ShapeState& s);

// Turns the shape one frame, moves its texture and draws the mesh.
void DrawShape(LayerContext& c, ShapeState& s);

// The end of the run: frees the mesh.
void ReleaseShape(LayerContext& c, ShapeState& s);

// The sequence script's table for layer 16: the shape's place (x and y in
// hundredths, z in fiftieths), the texture motions' speed and the quad-mode
// flags; readouts x, y and zoom (z), as scaled.
extern const ScriptTarget kShapeTarget;

// Layer 16's module; the mesh is freed at the end of the run.
inline constexpr LayerModule<ShapeState> kShapeModule = {
    .id = 16,
    .flag = &EngineSettings::Layer16On,
    .prepare = {PrepareShape},
    .render = DrawShape,
    .release = ReleaseShape,
    .target = &kShapeTarget,
};

}  // namespace kalv
