/*
 * Stores the pose of a 3D object, advances its angles and turns its points. TurnOf takes the sines
 * and cosines once, after TurnObject if the new angles are to show, and TurnPoint reuses them for
 * each point.
 */
#include "fxlib/object_pose.h"

#include <cmath>

#include "base/exact_maths.h"

namespace kalv {
namespace {

constexpr float kFullTurn = 6.2831855f;

}  // namespace

void SetObjectOffset(ObjectPose& pose, Axis a, float v) { pose.Offset[a] = v; }
void SetObjectSpin(ObjectPose& pose, Axis a, float v) { pose.Spin[a] = v / 100.0f; }
void SetObjectAngle(ObjectPose& pose, Axis a, float v) { pose.Angle[a] = v / 60.0f; }
float GetObjectAngle(const ObjectPose& pose, Axis a) { return pose.Angle[a] * 60.0f; }

void SetObjectWobble(ObjectPose& pose, Axis a, int32_t amplitude, float speed) {
  pose.WobbleAmplitude[a] = static_cast<float>(amplitude);
  pose.WobbleSpeed[a] = speed;
}

void TurnObject(ObjectPose& pose) {
  for (const Axis a : kAxes) {
    float& angle = pose.Angle[a];
    angle += pose.Spin[a];
    // The excess is dropped, not carried over: 6.25 plus a spin of 0.1 gives 0, not 0.07.
    if (angle >= kFullTurn) angle = 0.0f;
  }
}

ObjectTurn TurnOf(const ObjectPose& pose) {
  const AxisValues& a = pose.Angle;
  return {CosF(a.X), SinF(a.X), CosF(a.Y), SinF(a.Y), CosF(a.Z), SinF(a.Z)};
}

TurnedPoint TurnPoint(const ObjectTurn& t, float x, float y, float z) {
  TurnedPoint q;
  // t1 and t2 are y and z after the X turn, and t3 is x after the Y turn. The Z turn leaves depth
  // alone, so q.z is already final before it.
  q.t1 = t.cax * y - t.sax * z;
  q.t2 = t.sax * y + t.cax * z;
  q.t3 = t.cay * x + t.say * q.t2;
  q.z = -t.say * x + t.cay * q.t2;
  q.x = t.caz * q.t3 - t.saz * q.t1;
  q.y = t.saz * q.t3 + t.caz * q.t1;
  return q;
}

}  // namespace kalv
