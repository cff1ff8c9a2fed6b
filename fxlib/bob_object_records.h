// The records of the bob object: one per bob, and the object's angles,
// offsets and sway, kept by the effects library.
#pragma once

#include <cstdint>

#include "fxlib/object_pose.h"
#include "fxlib/sine_oscillator.h"

namespace kalv {

// Bobs one object text may add; further "data" lines are ignored.
constexpr int32_t kMaxBobs = 4096;
// Texture numbers a bob may use (the tables hold 0..100).
constexpr int32_t kBobTextureNumbers = 100;

struct BobRecord {
  int32_t Number = 0;  // order number of its "data" line
  float X = 0.0f, Y = 0.0f, Z = 0.0f;
  float T3 = 0.0f, T1 = 0.0f, T2 = 0.0f;
  float Depth = 0.0f;  // of the last frame, used for sorting
  int32_t Texture = 0;
  int32_t Size = 0;  // size factor: 145 draws a bob at depth 0 130 pixels wide
  int32_t Transparency = 0;  // 0 opaque .. 255 invisible
  SineOscillator MotionZ, MotionY, MotionX;
};
static_assert(sizeof(BobRecord) == 116, "the stored bob record");

// The bob object as a whole: its angles, spins, offsets and sway.
struct BobObjectState {
  ObjectPose Pose;
};

}  // namespace kalv
