/*
 * Projects the effects library's bob list onto the screen and manages the textures it uses.
 * LoadBobTexture fills paired sprite and quad entries, which DrawBobObject looks up by each bob's
 * texture number. Drawing also advances the animation and stores the depths that order the next
 * call, so calling it twice in a frame moves everything twice.
 */
#include "fxlib/bob_object.h"

#include <algorithm>
#include <cmath>

#include "base/exact_maths.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "fxlib/effects_library.h"

namespace kalv {
namespace {

constexpr float kEyeDistance = 485.0f;
constexpr float kProjection = 256.0f;
constexpr float kUnscaledSize = 145.0f;

bool ValidTexture(const EffectsLibrary& lib, int32_t number) {
  return number >= 0 && static_cast<size_t>(number) < lib.BobTextures.size() &&
         static_cast<size_t>(number) < lib.BobQuads.size();
}

}  // namespace

void LoadBobTexture(EffectsLibrary& lib, Platform& p, SharedHelpers& h, int32_t number,
                    std::span<const uint8_t> image) {
  if (!ValidTexture(lib, number)) return;
  int32_t& quad = lib.BobQuads[static_cast<size_t>(number)];
  int32_t& sprite = lib.BobTextures[static_cast<size_t>(number)];
  if (quad != 0) FreeQuad(p, static_cast<uint32_t>(quad));
  if (sprite != 0) FreeSprite(p, static_cast<uint32_t>(sprite));
  // Both entries are cleared before the early returns below, so a failed load cannot leave the
  // numbers of freed objects for DrawBobObject to find.
  quad = 0;
  sprite = 0;
  if (image.empty()) return;
  const int32_t n = NewObjectNumber(h, p);
  if (!CreateSpriteFromImageBytes(p, static_cast<uint32_t>(n), image, kSpriteTexture)) return;
  MakeQuad(p, n, n, 0);  // black is transparent
  sprite = n;
  quad = n;
}

void DrawBobObject(EffectsLibrary& lib, Platform& p) {
  ObjectPose& b = lib.Bob.Pose;
  const float pi = lib.LibraryPi;
  TurnObject(b);
  // Phases count half-degrees, so 720 is one full sine period. The Z sway swings around 200.
  int32_t ox = RoundToInt32(SinF(b.WobblePhase.X * pi / 360.0f) * b.WobbleAmplitude.X);
  int32_t oy = RoundToInt32(SinF(b.WobblePhase.Y * pi / 360.0f) * b.WobbleAmplitude.Y);
  int32_t oz = RoundToInt32(SinF(b.WobblePhase.Z * pi / 360.0f) * b.WobbleAmplitude.Z + 200.0f);
  b.WobblePhase.X += b.WobbleSpeed.X;
  b.WobblePhase.Y += b.WobbleSpeed.Y;
  b.WobblePhase.Z += b.WobbleSpeed.Z;
  // An axis with no wobble speed takes its fixed offset instead of the sine, which also drops the
  // 200 on Z.
  if (b.WobbleSpeed.X == 0.0f) ox = RoundToInt32(b.Offset.X);
  if (b.WobbleSpeed.Y == 0.0f) oy = RoundToInt32(b.Offset.Y);
  if (b.WobbleSpeed.Z == 0.0f) oz = RoundToInt32(b.Offset.Z);
  const auto fox = static_cast<float>(ox), foy = static_cast<float>(oy), foz = static_cast<float>(oz);

  // Farthest first, by the depths of the frame before.
  lib.BobList.SortDescending(&BobRecord::Depth);

  const ObjectTurn turn = TurnOf(b);
  // Projected about the centre of the drawing screen, whatever the desktop.
  const float centre_x = static_cast<float>(p.back_buffer.width) / 2.0f;
  const float centre_y = static_cast<float>(p.back_buffer.height) / 2.0f;
  for (BobRecord& bob : lib.BobList.records) {
    // Motions and depth are updated before any skip below, so a bob that is not drawn keeps moving
    // and sorting correctly.
    const float mz = StepSineOscillator(bob.MotionZ, pi);
    const float my = StepSineOscillator(bob.MotionY, pi);
    const float mx = StepSineOscillator(bob.MotionX, pi);
    const float X = bob.X + mx, Y = bob.Y + my, Z = bob.Z + mz;
    const TurnedPoint q = TurnPoint(turn, X, Y, Z);
    bob.T1 = q.t1;
    bob.T2 = q.t2;
    bob.T3 = q.t3;
    const float zf = q.z + foz;
    const float xf = q.x + fox;
    const float yf = q.y + foy;
    bob.Depth = zf;
    const int32_t v = RoundToInt32(static_cast<double>(zf) + 1000.0);
    // Falls by one per 8 units of depth. At depth 200, v is 1200 and this is 105, so a bob of Size
    // 290 is drawn 210 wide. From depth 1040 on it is 0 and the size test drops the bob.
    const int32_t brightness = std::clamp(255 - v / 8, 0, 255);
    // The size factor is divided as a float: every factor scales the bob.
    const int64_t size = RoundToInt32(static_cast<float>(brightness) * (static_cast<float>(bob.Size) / kUnscaledSize));
    // At or behind the eye there is no projection: the bob is not drawn.
    const float d = std::nearbyint(zf + kEyeDistance);
    if (!(d > 0.0f)) continue;
    // The sway offsets count twice: inside the projection and after it.
    const int64_t sx = RoundToInt32(xf * kProjection / d + centre_x + fox);
    const int64_t sy = RoundToInt32(yf * kProjection / d + centre_y + foy);
    if (size < 2 || bob.Texture < 0 || bob.Texture >= kBobTextureNumbers || !ValidTexture(lib, bob.Texture)) continue;
    const int32_t quad = lib.BobQuads[static_cast<size_t>(bob.Texture)];
    if (quad == 0 || !QuadExists(p, static_cast<uint32_t>(quad))) continue;
    const auto side = static_cast<float>(size);
    // Bobs sharing a texture share its quad, so the size must be set again before each draw.
    SetQuadSize(p, static_cast<uint32_t>(quad), side, side);
    const int64_t alpha = std::clamp<int64_t>(255 - int64_t{bob.Transparency}, 0, 255);
    DrawQuad(p, static_cast<uint32_t>(quad), static_cast<float>(sx - size / 2), static_cast<float>(sy - size / 2),
             static_cast<int>(alpha));
  }
}

void ClearBobObject(EffectsLibrary& lib) { lib.BobList.Clear(); }

}  // namespace kalv
