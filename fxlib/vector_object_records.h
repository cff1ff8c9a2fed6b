// The records of the vector object: points, surfaces, colours, faces and
// the object's scalar state, kept by the effects library.
#pragma once

#include <cstdint>
#include <vector>

#include "fxlib/object_pose.h"
#include "fxlib/sine_oscillator.h"

namespace kalv {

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
  // Angles, spins, offsets and sway; a non-zero sway amplitude overrides
  // the fixed offset of its axis every frame.
  ObjectPose Pose;
  int32_t VectorWireframe = 0;
  int32_t LightQuad = 0, DarkQuad = 0;  // quad numbers (each made from a sprite of the same number)
  // Scratch of DrawVectorObject: whether each point got a projection this
  // frame (kept so that no frame allocates once the object is drawn).
  std::vector<uint8_t> projected;
};

}  // namespace kalv
