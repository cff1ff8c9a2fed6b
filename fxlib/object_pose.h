// How the library's two 3D objects, the vector object and the bob object,
// stand and move as a whole: their angles and spins about the three axes,
// their fixed offsets and their sway. Both keep one such record and are set
// through the same setters, one axis at a time.
#pragma once

#include <cstdint>

namespace kalv {

enum class Axis : uint8_t { X, Y, Z };
inline constexpr Axis kAxes[] = {Axis::X, Axis::Y, Axis::Z};

// The value that belongs to axis `a` of three.
template <class T>
constexpr T& OnAxis(Axis a, T& x, T& y, T& z) {
  return a == Axis::X ? x : a == Axis::Y ? y : z;
}

struct AxisValues {
  float X = 0.0f, Y = 0.0f, Z = 0.0f;
  float& operator[](Axis a) { return OnAxis(a, X, Y, Z); }
  float operator[](Axis a) const { return a == Axis::X ? X : a == Axis::Y ? Y : Z; }
};

struct ObjectPose {
  AxisValues Angle;  // radians, kept in 0..2 pi by the renderer
  AxisValues Spin;   // radians added per frame
  AxisValues Offset;  // screen offset of the centre in pixels (x, y), depth offset (z)
  // Sway of the centre on a sine curve; the phases never wrap.
  AxisValues WobbleAmplitude, WobbleSpeed, WobblePhase;
};

void SetObjectOffset(ObjectPose& pose, Axis a, float v);
// Spins are given in 1/100 radian per frame, angles in 1/60 radian.
void SetObjectSpin(ObjectPose& pose, Axis a, float v);
void SetObjectAngle(ObjectPose& pose, Axis a, float v);
float GetObjectAngle(const ObjectPose& pose, Axis a);
// The sway's amplitude and speed; its phase is kept.
void SetObjectWobble(ObjectPose& pose, Axis a, int32_t amplitude, float speed);

// The sines and cosines of an object's angles, taken once a frame.
struct ObjectTurn {
  float cax, sax, cay, say, caz, saz;
};
ObjectTurn TurnOf(const ObjectPose& pose);

// Point (x, y, z) turned about x, then y, then z; t1, t2 and t3 are the
// intermediate values the point records keep.
struct TurnedPoint {
  float x, y, z;
  float t1, t2, t3;
};
TurnedPoint TurnPoint(const ObjectTurn& t, float x, float y, float z);

// One frame of spin about each axis. An angle that reaches a full turn
// starts again at 0; a negative spin never wraps.
void TurnObject(ObjectPose& pose);

}  // namespace kalv
