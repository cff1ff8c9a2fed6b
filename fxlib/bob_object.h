// Bob objects: textured square sprites placed at 3D points, defined by
// object text. The cloud spins about three axes and sways on sine curves;
// single bobs move on sine curves of their own. Every frame the bobs are
// drawn back to front (by the previous frame's depths) as quads whose size
// shrinks with distance.
#pragma once

#include <cstdint>
#include <span>

#include "effects/common/shared_helpers.h"
#include "fxlib/sine_oscillator.h"
#include "platform/platform.h"

namespace kalv {

struct EffectsLibrary;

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

struct BobObjectState {
  float BobAngleX = 0.0f, BobAngleY = 0.0f, BobAngleZ = 0.0f;  // radians
  float BobSpinX = 0.0f, BobSpinY = 0.0f, BobSpinZ = 0.0f;
  float BobOffsetX = 0.0f, BobOffsetY = 0.0f, BobOffsetZ = 0.0f;
  float BobWobbleAmplitudeX = 0.0f, BobWobbleAmplitudeY = 0.0f, BobWobbleAmplitudeZ = 0.0f;
  float BobWobbleSpeedX = 0.0f, BobWobbleSpeedY = 0.0f, BobWobbleSpeedZ = 0.0f;
  float BobWobblePhaseX = 0.0f, BobWobblePhaseY = 0.0f, BobWobblePhaseZ = 0.0f;
};

// Texture `number` (0..100; others are ignored): frees its quad and sprite,
// then decodes `image` (PNG, JPEG or BMP) into a new texture sprite and a
// quad of the same number. Black stays the transparent colour, so round bobs
// drawn on black show their shape. Bad or empty data leaves both 0.
void LoadBobTexture(EffectsLibrary& lib, Platform& p, SharedHelpers& h, int32_t number,
                    std::span<const uint8_t> image);

// Advances spin, sway and motions by one frame and draws every bob.
void DrawBobObject(EffectsLibrary& lib, Platform& p);
void ClearBobObject(EffectsLibrary& lib);

void SetBobOffsetX(EffectsLibrary& lib, float v);
void SetBobOffsetY(EffectsLibrary& lib, float v);
void SetBobOffsetZ(EffectsLibrary& lib, float v);
// Spins in 1/100 radian per frame, angles in 1/60 radian.
void SetBobSpinX(EffectsLibrary& lib, float v);
void SetBobSpinY(EffectsLibrary& lib, float v);
void SetBobSpinZ(EffectsLibrary& lib, float v);
void SetBobAngleX(EffectsLibrary& lib, float v);
void SetBobAngleY(EffectsLibrary& lib, float v);
void SetBobAngleZ(EffectsLibrary& lib, float v);
float GetBobAngleX(const EffectsLibrary& lib);
float GetBobAngleY(const EffectsLibrary& lib);
float GetBobAngleZ(const EffectsLibrary& lib);
void SetBobWobbleX(EffectsLibrary& lib, int32_t amplitude, float speed);
void SetBobWobbleY(EffectsLibrary& lib, int32_t amplitude, float speed);
void SetBobWobbleZ(EffectsLibrary& lib, int32_t amplitude, float speed);

}  // namespace kalv
