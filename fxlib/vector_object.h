// Vector objects: a solid made of flat-coloured quadrilaterals, defined by
// object text, spun about three axes, swaying on sine curves and with single
// points moving on sine curves of their own. Every frame the points are
// turned and projected, the faces sorted back to front and drawn as quads
// stretched over their corners (optionally with a light or dark quad over
// them by depth), or as outlines in wireframe mode.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/common/shared_helpers.h"
#include "fxlib/sine_oscillator.h"
#include "fxlib/scene3d.h"
#include "platform/platform.h"

namespace kalv {

struct EffectsLibrary;

// The colour numbers: 0..100 (the object text defines 0..99).
constexpr int32_t kVectorColourEntries = 101;
// Point and surface counts a "points" or "surfaces" line may ask for; larger
// counts are cut to these (a count below -1 counts as -1: no points).
constexpr int32_t kMaxVectorPoints = 16384;
constexpr int32_t kMaxVectorSurfaces = 16384;

struct VectorPointRecord {
  float X = 0.0f, Y = 0.0f, Z = 0.0f;  // object coordinates
  float T3 = 0.0f, T1 = 0.0f, T2 = 0.0f;  // intermediate rotation results of the last frame
  int32_t ScreenX = 0, ScreenY = 0;  // projection of the last frame
  float Depth = 0.0f;
  SineOscillator MotionZ, MotionY, MotionX;
};
static_assert(sizeof(VectorPointRecord) == 108, "the stored point record");

struct VectorSurfaceRecord {
  int32_t A = 0, B = 0, C = 0, D = 0;  // point numbers in drawing order
  int32_t Colour = 0;
  int32_t Alpha = 0;
  int32_t ShadeFactor = 0;
  int32_t Spread = 0;
};
static_assert(sizeof(VectorSurfaceRecord) == 32, "the stored surface record");

struct VectorColourRecord {
  int32_t Sprite = 0, Quad = 0;
  int32_t Red = 0, Green = 0, Blue = 0;
};

struct VectorFaceRecord {
  int32_t XA = 0, YA = 0, XB = 0, YB = 0, XC = 0, YC = 0, XD = 0, YD = 0;
  float DepthSum = 0.0f;
  int32_t Colour = 0, Alpha = 0, ShadeFactor = 0, Spread = 0;
};
static_assert(sizeof(VectorFaceRecord) == 52, "the stored face record");

// The scalar state of the one vector object; its tables (points, surfaces,
// colours, faces) are tables of the library.
struct VectorObjectState {
  int32_t VectorPointCount = 0;    // n: points 0..n are turned
  int32_t VectorSurfaceCount = 0;  // m: surfaces 0..m are drawn
  float VectorAngleX = 0.0f, VectorAngleY = 0.0f, VectorAngleZ = 0.0f;  // radians
  float VectorSpinX = 0.0f, VectorSpinY = 0.0f, VectorSpinZ = 0.0f;     // radians per frame
  float VectorOffsetX = 0.0f, VectorOffsetY = 0.0f, VectorOffsetZ = 0.0f;
  float VectorWobbleAmplitudeX = 0.0f, VectorWobbleAmplitudeY = 0.0f, VectorWobbleAmplitudeZ = 0.0f;
  float VectorWobbleSpeedX = 0.0f, VectorWobbleSpeedY = 0.0f, VectorWobbleSpeedZ = 0.0f;
  float VectorWobblePhaseX = 0.0f, VectorWobblePhaseY = 0.0f, VectorWobblePhaseZ = 0.0f;
  int32_t VectorWireframe = 0;
  int32_t LightQuad = 0, DarkQuad = 0;  // quad numbers (each made from a sprite of the same number)
  // Scratch of DrawVectorObject: whether each point got a projection this
  // frame (kept so that no frame allocates once the object is drawn).
  std::vector<uint8_t> projected;
};

// Colour `number` (0..100; others are ignored) becomes a 32 x 32 sprite
// filled with `colour` (engine colour) and a quad made of it, replacing an
// earlier one. The faces are solid: black draws black, not transparent.
void SetVectorColour(EffectsLibrary& lib, Platform& p, SharedHelpers& h, int32_t number, uint32_t colour);

// (Re)makes the light quad (white) and the dark quad (5, 5, 5).
void MakeShadeQuads(EffectsLibrary& lib, Platform& p, SharedHelpers& h);

void SetVectorOffsetX(EffectsLibrary& lib, int32_t v);
void SetVectorOffsetY(EffectsLibrary& lib, int32_t v);
void SetVectorOffsetZ(EffectsLibrary& lib, int32_t v);
// Spins are given in 1/100 radian per frame, angles in 1/60 radian.
void SetVectorSpinX(EffectsLibrary& lib, float v);
void SetVectorSpinY(EffectsLibrary& lib, float v);
void SetVectorSpinZ(EffectsLibrary& lib, float v);
void SetVectorAngleX(EffectsLibrary& lib, float v);
void SetVectorAngleY(EffectsLibrary& lib, float v);
void SetVectorAngleZ(EffectsLibrary& lib, float v);
float GetVectorAngleX(const EffectsLibrary& lib);
float GetVectorAngleY(const EffectsLibrary& lib);
float GetVectorAngleZ(const EffectsLibrary& lib);
// Sway of the centre: the phase is kept.
void SetVectorWobbleX(EffectsLibrary& lib, int32_t amplitude, float speed);
void SetVectorWobbleY(EffectsLibrary& lib, int32_t amplitude, float speed);
void SetVectorWobbleZ(EffectsLibrary& lib, int32_t amplitude, float speed);
void SetVectorWireframe(EffectsLibrary& lib, int32_t on);

// Sine motion of point `point` (0..n; others are ignored) along one axis;
// amplitude 0 switches it off. The phase starts at `start`.
void SetPointMotionZ(EffectsLibrary& lib, int32_t point, int32_t amplitude, int32_t speed, int32_t start,
                     int32_t mode);
void SetPointMotionX(EffectsLibrary& lib, int32_t point, int32_t amplitude, int32_t speed, int32_t start,
                     int32_t mode);
void SetPointMotionY(EffectsLibrary& lib, int32_t point, int32_t amplitude, int32_t speed, int32_t start,
                     int32_t mode);

// Advances spin, sway and point motions by one frame and draws the object
// into the 3D render target, projected about the centre of the drawing
// screen. Faces with a corner outside the points table, or whose corner has
// no projection (at or behind the eye), are not drawn.
void DrawVectorObject(EffectsLibrary& lib, Platform& p, Scene3D& scene);

}  // namespace kalv
